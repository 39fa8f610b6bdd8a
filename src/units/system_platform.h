// SystemPlatform: the real system behind the Platform layer; files live in
// a given directory (the working directory by default).
#pragma once

#include <filesystem>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "units/platform.h"

class SystemPlatform : public Platform {
 public:
  explicit SystemPlatform(std::filesystem::path dir = ".");
  ~SystemPlatform() override;

  bool exists(std::string_view name) override;
  std::unique_ptr<Source> open_read(std::string_view name, int& status) override;
  // Refuses also (kIsOtherOutput) a name that is a file created before
  // under another name that still names it; reason() then names that file:
  // "Is the same file as ARfit.out".
  std::unique_ptr<Sink> create(std::string_view name, int& status) override;
  std::string reason(int status) override;
  // flock on the file; held until the returned object is destroyed.
  std::unique_ptr<Lock> lock(std::string_view name, int& status) override;
  std::unique_ptr<Sink> append(std::string_view name, std::uint64_t size, int& status) override;
  int remove(std::string_view name) override;
  // Installs the handlers of SIGINT and SIGTERM for the whole process.
  void catch_interrupts() override;
  int interrupted() override;
  int make_directory(std::string_view name) override;
  int identity(std::string_view name, std::uint64_t& device, std::uint64_t& inode) override;
  int rename(std::string_view from, std::string_view to) override;
  int read_all(std::string_view name, std::size_t limit, std::string& text) override;
  int run_program(const std::vector<std::string>& argv, double seconds, std::string& error) override;
  Sink& console(int fd) override;
  bool interactive() override;
  bool terminal(int fd) override;
  std::unique_ptr<RawSource> open_raw(std::string_view name, int& status) override;
  std::vector<std::string> list_dir(std::string_view name) override;
  int cores() override;
  double wall_seconds() override;
  void wait_for_line() override;
  double cpu_seconds() override;
  std::tm local_time() override;
  std::uint64_t clock_seed() override;

 protected:
  std::filesystem::path dir_;

 private:
  std::unique_ptr<Sink> out_, err_;
  using FileId = std::pair<std::uint64_t, std::uint64_t>;  // device, inode
  // The created file that `name` is under another name, or null.
  const std::string* other_output(std::string_view name, FileId id);
  void remember_output(std::string_view name, FileId id);
  // 0, or why the file `id` may not be written as `name` (the control
  // file, another output).
  int refusal(std::string_view name, FileId id);
  // The stream of a checked output on fd, remembered under `name`.
  std::unique_ptr<Sink> output_sink(std::string_view name, int fd, FileId id, int& status);

  // Device and inode of every file opened for reading: create refuses them.
  std::vector<FileId> read_files_;
  // Every file created, by name: create refuses a second name of one.
  std::vector<std::pair<std::string, FileId>> created_;
  std::string same_as_;  // the other name of the last kIsOtherOutput refusal
};

// Why `dir` cannot be a job's directory: "is not a directory" (also when
// nothing has that name), or the system's reason when it cannot be entered
// or read ("Permission denied"); empty when it can.
std::string directory_problem(const std::filesystem::path& dir);
