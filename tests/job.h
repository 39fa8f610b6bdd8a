// Job: a fixture that runs the whole program in-process in a temporary
// directory, with a captured console, a fixed clock and a fixed seed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_platform.h"

class Job {
 public:
  Job();
  ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // Writes quintrel.cnl from the given lines (each ends with a newline).
  void control(const std::vector<std::string>& lines);
  // Runs the program; returns its exit status.
  int run();

  bool exists(const std::string& name) const;
  std::string file(const std::string& name) const;
  std::vector<std::string> lines(const std::string& name) const;
  std::vector<std::string> out_lines() const;

  std::filesystem::path dir;
  TestPlatform plat;
};

// Splits text into lines without their newlines.
std::vector<std::string> split_lines(const std::string& text);
// Index of the first line equal to `line` at or after `from`, or -1.
int find_line(const std::vector<std::string>& lines, const std::string& line, int from = 0);
