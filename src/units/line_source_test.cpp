// The raw line streamer and the file sum: lines whole whatever the pieces
// they arrive in, a last line without its newline, an endless line
// refused, and the sum of every byte read.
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
