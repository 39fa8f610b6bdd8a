// Platform: everything the program needs from the system, behind one thin
// layer so that a test can run the whole program in-process with a fixed
// clock, a fixed seed and its own working directory.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

// A destination of written text: a file or a console stream.
class Sink {
 public:
  virtual ~Sink() = default;
  // Each returns false when the system refused the write.
  virtual bool write(std::string_view text) = 0;
  virtual bool flush() = 0;
  virtual bool close() = 0;
  // Why the last write was refused, when the system said.
  virtual std::string error() const { return {}; }
};

// A sequential text file opened for reading, line by line.
class Source {
 public:
  virtual ~Source() = default;
  // Next line without its end-of-line characters; false at the end of the file.
  virtual bool getline(std::string& line) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Files in the working directory.
  virtual bool exists(std::string_view name) = 0;
  // Both set status to a nonzero code (an errno value) and return null on failure.
  virtual std::unique_ptr<Source> open_read(std::string_view name, int& status) = 0;
  virtual std::unique_ptr<Sink> create(std::string_view name, int& status) = 0;

  // Console: fd 1 standard output, fd 2 standard error.
  virtual Sink& console(int fd) = 0;
  // True when standard input and standard error are both terminals.
  virtual bool interactive() = 0;
  virtual void wait_for_line() = 0;

  // Processor time consumed by the process (user plus system), seconds.
  virtual double cpu_seconds() = 0;
  virtual std::tm local_time() = 0;
  // A seed that differs between calls and between processes started at the
  // same moment (a high-resolution clock mixed with the process id).
  virtual std::uint64_t clock_seed() = 0;
};

// The real system: files in the current directory, the process's console.
std::unique_ptr<Platform> make_system_platform();
