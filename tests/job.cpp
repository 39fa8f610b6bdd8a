// The in-process job fixture (see job.h).
#include "job.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "control/quintrel.h"

namespace {

std::filesystem::path fresh_dir() {
  static std::atomic<int> counter{0};
  auto d = std::filesystem::temp_directory_path() /
           ("quintrel-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}

}  // namespace

Job::Job() : dir(fresh_dir()), plat(dir) {}

Job::~Job() {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

void Job::control(const std::vector<std::string>& lines) {
  std::ofstream f(dir / "quintrel.cnl", std::ios::binary);
  for (const auto& l : lines) f << l << '\n';
}

int Job::run() { return quintrel(plat); }

bool Job::exists(const std::string& name) const { return std::filesystem::exists(dir / name); }

std::string Job::file(const std::string& name) const {
  std::ifstream f(dir / name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::vector<std::string> Job::lines(const std::string& name) const { return split_lines(file(name)); }

std::vector<std::string> Job::out_lines() const { return split_lines(plat.out); }

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> v;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    v.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  return v;
}

int find_line(const std::vector<std::string>& lines, const std::string& line, int from) {
  for (int i = from; i < static_cast<int>(lines.size()); ++i)
    if (lines[i] == line) return i;
  return -1;
}
