// The raw line streamer and the file sum: lines whole whatever the pieces
// they arrive in, a last line without its newline, an endless line
// refused, whole lines within a limit, and the sum of every byte read.
#include "units/line_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A file read in pieces of at most `piece` bytes; `fail_at` bytes in, the
// read fails (never when it is past the end).
class PieceSource : public RawSource {
 public:
  PieceSource(std::string text, std::size_t piece, std::size_t fail_at = std::string::npos)
      : text_(std::move(text)), piece_(piece), fail_at_(fail_at) {}
  bool read(std::string& out, std::size_t most) override {
    if (at_ >= fail_at_) {
      failed_ = true;
      return false;
    }
    const std::size_t n = std::min({most, piece_, text_.size() - at_, fail_at_ - at_});
    out.append(text_, at_, n);
    at_ += n;
    return n > 0;
  }
  bool failed() const override { return failed_; }

 private:
  std::string text_;
  std::size_t piece_, fail_at_, at_ = 0;
  bool failed_ = false;
};

std::vector<std::string> all_lines(RawLines& r) {
  std::vector<std::string> lines;
  std::string line;
  while (r.next(line)) lines.push_back(line);
  return lines;
}

TEST(RawLines, LinesWholeWhateverThePieces) {
  struct Case {
    const char* rule;
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"empty file", "", {}},
      {"one line", "a,b\n", {"a,b"}},
      {"last line without its newline", "x\ny", {"x", "y"}},
      {"empty lines kept", "\n\nz\n", {"", "", "z"}},
      {"a CR stays in the line", "r\r\n", {"r\r"}},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {1, 2, 3, 1000}) {
      SCOPED_TRACE(std::string(c.rule) + ", pieces of " + std::to_string(piece));
      RawLines r(std::make_unique<PieceSource>(c.text, piece));
      EXPECT_EQ(all_lines(r), c.lines);
      EXPECT_FALSE(r.failed());
      EXPECT_EQ(r.sum().bytes(), c.text.size());
      FileSum whole;
      whole.add(c.text);
      EXPECT_EQ(r.sum().hex(), whole.hex());
    }
  }
}

TEST(RawLines, FailuresEndTheReading) {
  RawLines missing(nullptr);
  std::string line;
  EXPECT_FALSE(missing.next(line));
  EXPECT_TRUE(missing.failed());

  RawLines broken(std::make_unique<PieceSource>("a\nb\nc\n", 2, 3));
  EXPECT_EQ(all_lines(broken), std::vector<std::string>{"a"});
  EXPECT_TRUE(broken.failed());

  // A line longer than kRawLineMost is never returned nor kept whole.
  RawLines endless(std::make_unique<PieceSource>(std::string(kRawLineMost + 10, 'x') + "\nok\n", 1 << 16));
  EXPECT_TRUE(all_lines(endless).empty());
  EXPECT_TRUE(endless.failed());
}

// Whole lines only, within the first `limit` bytes, as a resumed job reads
// its journal and outputs: a last piece without its newline, or one the
// limit cuts, is no line; consumed() counts the bytes of the lines
// returned, their newlines included.
TEST(RawLines, WholeLinesWithinALimit) {
  struct Case {
    const char* rule;
    std::string text;
    long long limit;
    std::vector<std::string> lines;
    long long consumed;
  };
  const Case cases[] = {
      {"no limit, every line ended", "ab\nc\n", -1, {"ab", "c"}, 5},
      {"no limit, a line half written", "ab\nc", -1, {"ab"}, 3},
      {"a limit at a line's end", "ab\ncd\nef\n", 6, {"ab", "cd"}, 6},
      {"a limit inside a line", "ab\ncd\nef\n", 5, {"ab"}, 3},
      {"a limit of 0", "ab\n", 0, {}, 0},
      {"a limit past the end", "ab\n", 100, {"ab"}, 3},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {1, 2, 1000}) {
      SCOPED_TRACE(std::string(c.rule) + ", pieces of " + std::to_string(piece));
      RawLines r(std::make_unique<PieceSource>(c.text, piece), c.limit);
      std::vector<std::string> lines;
      std::string line;
      while (r.next_whole(line)) lines.push_back(line);
      EXPECT_EQ(lines, c.lines);
      EXPECT_EQ(r.consumed(), c.consumed);
      EXPECT_FALSE(r.failed());
      const long long size = static_cast<long long>(c.text.size());
      EXPECT_EQ(static_cast<long long>(r.sum().bytes()), c.limit < 0 ? size : std::min(c.limit, size));
    }
  }
  // next() returns the last piece too, and counts it.
  RawLines r(std::make_unique<PieceSource>("ab\ncd", 2), 4);
  EXPECT_EQ(all_lines(r), (std::vector<std::string>{"ab", "c"}));
  EXPECT_EQ(r.consumed(), 4);
}

// XXH3 64 of no bytes is 2d06800538d394c2 (xxHash's published test
// vector); the sum of pieces is the sum of the whole.
TEST(FileSum, KnownValueAndPieces) {
  FileSum none;
  EXPECT_EQ(none.hex(), "2d06800538d394c2");
  EXPECT_EQ(none.bytes(), 0u);
  FileSum pieces, whole;
  pieces.add("run,lag");
  pieces.add("\n1,1\n");
  whole.add("run,lag\n1,1\n");
  EXPECT_EQ(pieces.hex(), whole.hex());
  EXPECT_EQ(pieces.bytes(), 12u);
  FileSum other;
  other.add("run,lag\n1,2\n");
  EXPECT_NE(other.hex(), whole.hex());
}

}  // namespace
