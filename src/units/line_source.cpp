// The line readers (see line_source.h).
#include "units/line_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <unistd.h>
#include <xxhash.h>

namespace {

// Reads a file descriptor through a fixed buffer: a line's characters past
// kLineKept are skipped, never stored, so a file of one endless line takes
// no more memory than a short one.
class FileSource : public Source {
 public:
  explicit FileSource(int fd) : fd_(fd) {}
  ~FileSource() override {
    if (fd_ >= 0) ::close(fd_);
  }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  bool getline(std::string& line) override {
    line.clear();
    bool any = false;  // a character or an end-of-line was seen
    for (;;) {
      if (at_ == end_ && !fill()) return any;
      if (after_cr_) {
        after_cr_ = false;
        if (buf_[at_] == '\n') {  // the LF of a CR LF
          ++at_;
          continue;
        }
      }
      // The characters up to the end of the line or of the buffer, as
      // many of them kept as the line has room for.
      const char* p = buf_ + at_;
      const char* const e = buf_ + end_;
      const char* stop = p;
      while (stop != e && *stop != '\n' && *stop != '\r') ++stop;
      const auto n = static_cast<std::size_t>(stop - p);
      if (n > 0) {
        any = true;
        const std::size_t room = kLineKept - std::min(line.size(), kLineKept);
        line.append(p, std::min(n, room));
      }
      at_ += n;
      if (stop == e) continue;
      ++at_;
      after_cr_ = *stop == '\r';
      return true;
    }
  }

 private:
  // Refills the buffer; false at the end of the file or on a read error
  // (both end the reading).
  bool fill() {
    if (fd_ < 0) return false;
    ssize_t n;
    do {
      n = ::read(fd_, buf_, sizeof buf_);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    at_ = 0;
    end_ = static_cast<std::size_t>(n);
    return true;
  }

  int fd_;
  char buf_[1 << 16];
  std::size_t at_ = 0, end_ = 0;
  bool after_cr_ = false;  // the previous line ended with a CR
};

}  // namespace

std::unique_ptr<Source> make_fd_source(int fd) { return std::make_unique<FileSource>(fd); }

// --- the file sum and the raw line streamer ----------------------------------

namespace {

// Bytes read from a raw file at a time.
constexpr std::size_t kRawPiece = 1 << 16;

XXH3_state_t* xxh(void* p) { return static_cast<XXH3_state_t*>(p); }

}  // namespace

FileSum::FileSum() : state_(XXH3_createState()) {
  if (!state_) throw std::bad_alloc();
  XXH3_64bits_reset(xxh(state_));
}

FileSum::~FileSum() { XXH3_freeState(xxh(state_)); }

void FileSum::add(std::string_view bytes) {
  XXH3_64bits_update(xxh(state_), bytes.data(), bytes.size());
  bytes_ += bytes.size();
}

std::uint64_t FileSum::value() const { return XXH3_64bits_digest(xxh(state_)); }

std::string FileSum::hex() const {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(value()));
  return buf;
}

RawLines::RawLines(std::unique_ptr<RawSource> src, long long limit)
    : src_(std::move(src)), limit_(limit), failed_(!src_) {}

bool RawLines::fill() {
  if (failed_ || limit_ == 0) return false;
  buf_.erase(0, at_);
  at_ = 0;
  const std::size_t had = buf_.size();
  const std::size_t most = limit_ < 0 ? kRawPiece : static_cast<std::size_t>(std::min<long long>(limit_, kRawPiece));
  if (!src_->read(buf_, most)) {
    failed_ = src_->failed();
    return false;
  }
  if (limit_ > 0) limit_ -= static_cast<long long>(buf_.size() - had);
  sum_.add(std::string_view(buf_).substr(had));
  return true;
}

bool RawLines::take(std::string& line, bool whole) {
  for (;;) {
    const std::size_t nl = buf_.find('\n', at_);
    if (nl != std::string::npos && nl - at_ <= kRawLineMost) {
      line.assign(buf_, at_, nl - at_);
      consumed_ += static_cast<long long>(nl + 1 - at_);
      at_ = nl + 1;
      return true;
    }
    if (buf_.size() - at_ > kRawLineMost) failed_ = true;
    if (!fill()) break;
  }
  if (whole || failed_ || at_ == buf_.size()) return false;
  line.assign(buf_, at_, std::string::npos);
  consumed_ += static_cast<long long>(buf_.size() - at_);
  at_ = buf_.size();
  return true;
}

bool RawLines::next(std::string& line) { return take(line, false); }

bool RawLines::next_whole(std::string& line) { return take(line, true); }
