// The line readers: the one Source behind every platform's open_read (a
// file descriptor read through a fixed buffer), and the line streamer of a
// file read as it is (RawSource), which also sums what it reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "units/platform.h"

// A Source that reads the open file descriptor `fd` (and closes it) through
// a fixed buffer: a line's characters past kLineKept are skipped, never
// stored, so a file of one endless line takes no more memory than a short
// one.
std::unique_ptr<Source> make_fd_source(int fd);

// The size and checksum of a stream of bytes fed to it in pieces of any
// size: XXH3 with 64 bits (libxxhash), which tells a damaged or a foreign
// file from the one that was written; it is no protection against a file
// made to collide.
class FileSum {
 public:
  FileSum();
  ~FileSum();
  FileSum(const FileSum&) = delete;
  FileSum& operator=(const FileSum&) = delete;
  void add(std::string_view bytes);
  std::uint64_t bytes() const { return bytes_; }
  // The checksum of every byte added so far.
  std::uint64_t value() const;
  // The checksum as 16 lower-case hexadecimal digits.
  std::string hex() const;

 private:
  void* state_;  // an XXH3_state_t, kept out of this header
  std::uint64_t bytes_ = 0;
};

// Longest line a RawLines returns; a longer one ends the reading as a
// failure, so that a damaged file of one endless line cannot take the
// memory.
inline constexpr std::size_t kRawLineMost = std::size_t{1} << 20;

// The lines of a file read as it is, in pieces, each line whole (up to
// kRawLineMost characters) without its '\n'; the last line may lack its
// '\n'. Every byte read is added to sum().
class RawLines {
 public:
  // A null source reads as a failure. With `limit` at 0 or above only the
  // file's first `limit` bytes are read.
  explicit RawLines(std::unique_ptr<RawSource> src, long long limit = -1);
  // The next line; false at the end of the file or after a failure.
  bool next(std::string& line);
  // The next line that ends with its '\n': a last piece without it (a line
  // still being written) is no line.
  bool next_whole(std::string& line);
  // Bytes of the lines returned so far, with their '\n'.
  long long consumed() const { return consumed_; }
  // True when the file could not be opened or read, or held a line longer
  // than kRawLineMost.
  bool failed() const { return failed_; }
  const FileSum& sum() const { return sum_; }

 private:
  // Reads the next piece into buf_; false at the end or on a failure.
  bool fill();
  bool take(std::string& line, bool whole);
  std::unique_ptr<RawSource> src_;
  long long limit_;        // bytes still to read; −1: no limit
  long long consumed_ = 0;
  std::string buf_;
  std::size_t at_ = 0;
  bool failed_ = false;
  FileSum sum_;
};
