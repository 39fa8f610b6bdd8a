// The defaults of the Platform layer (see platform.h): a platform that has
// no directories, cannot rename or remove files and cannot start programs.
#include "units/platform.h"

#include <cerrno>

int Platform::make_directory(std::string_view) { return ENOTSUP; }

int Platform::read_all(std::string_view, std::size_t, std::string& text) {
  text.clear();
  return ENOTSUP;
}

int Platform::run_program(const std::vector<std::string>& argv, double, std::string& error) {
  error = (argv.empty() ? std::string("program") : argv[0]) + ": cannot start programs here";
  return -1;
}

int Platform::identity(std::string_view, std::uint64_t&, std::uint64_t&) { return ENOTSUP; }
int Platform::rename(std::string_view, std::string_view) { return ENOTSUP; }
