// SystemPlatform: the real system behind the Platform layer; files live in
// a given directory (the working directory by default).
#pragma once

#include <filesystem>
#include <memory>

#include "units/platform.h"

class SystemPlatform : public Platform {
 public:
  explicit SystemPlatform(std::filesystem::path dir = ".");
  ~SystemPlatform() override;

  bool exists(std::string_view name) override;
  std::unique_ptr<Source> open_read(std::string_view name, int& status) override;
  std::unique_ptr<Sink> create(std::string_view name, int& status) override;
  Sink& console(int fd) override;
  bool interactive() override;
  void wait_for_line() override;
  double cpu_seconds() override;
  std::tm local_time() override;
  std::uint64_t clock_seed() override;

 protected:
  std::filesystem::path dir_;

 private:
  std::unique_ptr<Sink> out_, err_;
};

// Test platform: real files in a directory of the test's, but a captured
// console, no terminal, fixed processor times, a fixed date and a fixed seed.
class TestPlatform : public SystemPlatform {
 public:
  explicit TestPlatform(std::filesystem::path dir);
  ~TestPlatform() override;

  Sink& console(int fd) override;
  bool interactive() override { return false; }
  void wait_for_line() override {}
  // Successive calls return cpu[0], cpu[1], ... (the last one repeats).
  double cpu_seconds() override;
  std::tm local_time() override { return when; }
  std::uint64_t clock_seed() override { return seed++; }

  std::string out, err;                 // what went to standard output / error
  std::tm when{};                       // Tue Dec 15 09:05:03 2026 unless set
  double cpu[2] = {1.0, 1.25};          // start and end processor times
  std::uint64_t seed = 20261215;

 private:
  std::unique_ptr<Sink> out_sink_, err_sink_;
  int cpu_calls_ = 0;
};
