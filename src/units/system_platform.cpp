// The real system behind the Platform layer.
#include "units/system_platform.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

class FileSink : public Sink {
 public:
  explicit FileSink(std::FILE* f) : f_(f) {}
  ~FileSink() override {
    if (f_) std::fclose(f_);
  }
  bool write(std::string_view t) override {
    if (!f_) return false;
    if (std::fwrite(t.data(), 1, t.size(), f_) != t.size()) return fail();
    return true;
  }
  bool flush() override {
    if (!f_) return false;
    return std::fflush(f_) == 0 || fail();
  }
  bool close() override {
    if (!f_) return true;
    int rc = std::fclose(f_);
    f_ = nullptr;
    return rc == 0 || fail();
  }
  std::string error() const override { return err_; }

 private:
  bool fail() {
    err_ = std::strerror(errno);
    return false;
  }
  std::FILE* f_;
  std::string err_;
};

// Console streams are never closed by the program.
class ConsoleSink : public FileSink {
 public:
  using FileSink::FileSink;
  bool close() override { return flush(); }
};

class FileSource : public Source {
 public:
  explicit FileSource(std::ifstream in) : in_(std::move(in)) {}
  bool getline(std::string& line) override {
    if (!std::getline(in_, line)) return false;
    // A line ended by CR LF (a file saved on another system): the CR is
    // not part of the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }

 private:
  std::ifstream in_;
};

}  // namespace

SystemPlatform::SystemPlatform(std::filesystem::path dir) : dir_(std::move(dir)) {}
SystemPlatform::~SystemPlatform() = default;

bool SystemPlatform::exists(std::string_view name) {
  std::error_code ec;
  return std::filesystem::exists(dir_ / std::string(name), ec);
}

std::unique_ptr<Source> SystemPlatform::open_read(std::string_view name, int& status) {
  std::ifstream in(dir_ / std::string(name), std::ios::binary);
  if (!in) {
    status = errno != 0 ? errno : EIO;
    return nullptr;
  }
  status = 0;
  return std::make_unique<FileSource>(std::move(in));
}

std::unique_ptr<Sink> SystemPlatform::create(std::string_view name, int& status) {
  std::FILE* f = std::fopen((dir_ / std::string(name)).c_str(), "wb");
  if (!f) {
    status = errno != 0 ? errno : EIO;
    return nullptr;
  }
  status = 0;
  return std::make_unique<FileSink>(f);
}

Sink& SystemPlatform::console(int fd) {
  auto& s = fd == 2 ? err_ : out_;
  if (!s) s = std::make_unique<ConsoleSink>(fd == 2 ? stderr : stdout);
  return *s;
}

bool SystemPlatform::interactive() { return isatty(STDIN_FILENO) && isatty(STDERR_FILENO); }

void SystemPlatform::wait_for_line() {
  std::string line;
  std::getline(std::cin, line);
}

double SystemPlatform::cpu_seconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
}

std::tm SystemPlatform::local_time() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::uint64_t SystemPlatform::clock_seed() {
  auto ns = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  auto wall = std::chrono::system_clock::now().time_since_epoch().count();
  std::uint64_t z = static_cast<std::uint64_t>(ns) ^ (static_cast<std::uint64_t>(wall) << 1);
  z ^= static_cast<std::uint64_t>(getpid()) << 40 ^ static_cast<std::uint64_t>(getpid());
  return z;
}
