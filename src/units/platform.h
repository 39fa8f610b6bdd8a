// Platform: everything the program needs from the system, behind one thin
// layer so that a test can run the whole program in-process with a fixed
// clock, a fixed seed and its own working directory.
#pragma once

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "units/status.h"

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

// Characters of a line that a Source keeps; the rest of a longer line is
// skipped without being stored.
inline constexpr std::size_t kLineKept = 80;

// A sequential text file opened for reading, line by line (units/line_source.h
// has the one reader of file descriptors).
class Source {
 public:
  virtual ~Source() = default;
  // Next line without its end-of-line characters (LF, CR LF or a lone CR),
  // cut to its first kLineKept characters; false at the end of the file. A
  // last line without an end-of-line is still a line.
  virtual bool getline(std::string& line) = 0;
};

// A lock held while the object lives (Platform::lock).
class Lock {
 public:
  virtual ~Lock() = default;
};

// A file read as it is, in pieces of any size.
class RawSource {
 public:
  virtual ~RawSource() = default;
  // The next piece of the file (at most `most` bytes) appended to `text`;
  // false at the end of the file or after a read error (error() says).
  virtual bool read(std::string& text, std::size_t most) = 0;
  virtual bool failed() const { return false; }
};

// Bytes of an outside program's standard error that run_program keeps.
inline constexpr std::size_t kErrorKept = 4096;

class Platform {
 public:
  virtual ~Platform() = default;

  // Files in the working directory.
  // True when the name exists at all, even when it cannot be opened (a
  // symbolic link loop, a dangling link, a file without read permission).
  virtual bool exists(std::string_view name) = 0;
  // Both set status to a nonzero code (an errno value or one of the
  // platform's own statuses above) and return null on failure.
  // open_read refuses anything but a regular file (a directory with EISDIR,
  // anything else with kNotRegularFile) and never blocks on a FIFO.
  virtual std::unique_ptr<Source> open_read(std::string_view name, int& status) = 0;
  // create refuses, before truncating anything, a name that is a file
  // opened by open_read (kIsControlFile) or a file created before under
  // another name (kIsOtherOutput).
  virtual std::unique_ptr<Sink> create(std::string_view name, int& status) = 0;
  // Another file of the job's directory read as it is (the parts of a
  // split study); the same statuses as open_read.
  virtual std::unique_ptr<RawSource> open_raw(std::string_view /*name*/, int& status) {
    status = kNotRegularFile;
    return nullptr;
  }
  // Opens an existing output again to go on writing it after its first
  // `size` bytes (what follows them is cut): the same refusals as create,
  // and EINVAL for a file shorter than `size`.
  virtual std::unique_ptr<Sink> append(std::string_view /*name*/, std::uint64_t /*size*/, int& status) {
    status = ENOTSUP;
    return nullptr;
  }
  // Removes the name (a file or a link, never what a link points to);
  // returns 0, also when there was nothing of that name, or an error number.
  virtual int remove(std::string_view /*name*/) { return ENOTSUP; }
  // The names in directory `name` (none when it cannot be read).
  virtual std::vector<std::string> list_dir(std::string_view /*name*/) { return {}; }
  // Processors the process may run on (at least 1).
  virtual int cores() { return 1; }

  // Where a name leads: the device and inode of the file or directory it
  // names, links followed (two names of one file or directory have the
  // same). Returns 0 or an error number; a platform without files ENOTSUP.
  virtual int identity(std::string_view name, std::uint64_t& device, std::uint64_t& inode);
  // Renames `from` to `to` in one step, replacing `to` (rename(2)); returns
  // 0 or an error number.
  virtual int rename(std::string_view from, std::string_view to);

  // The reason for a status of open_read or create (status_reason; a
  // platform that refuses with kIsOtherOutput names the other file).
  virtual std::string reason(int status) { return status_reason(status); }
  // Makes the directory `name` unless it is one already; returns 0 or an
  // error number (a name that is there but is no directory: ENOTDIR). The
  // files in it are then reached as "name/file". A platform without
  // directories refuses with ENOTSUP.
  virtual int make_directory(std::string_view name);
  // Reads the whole file `name` into text, at most `limit` bytes; returns 0,
  // an error number, or EFBIG for a longer file (text is then empty).
  // open_read serves the control file line by line; this serves files the
  // program's own helpers wrote (a drawn plot), and refuses, as create does,
  // the control file and an output under another name.
  virtual int read_all(std::string_view name, std::size_t limit, std::string& text);

  // Outside programs.
  // Runs argv[0] (found through PATH) with the arguments argv[1 …], in the
  // platform's directory, without a shell: standard input and output are
  // /dev/null, standard error is captured. A program still running after
  // `seconds` is killed. Returns its exit status (0 … 255), or −1 when it
  // could not be started, was killed or ended by a signal; `error` then
  // says why ("gnuplot: No such file or directory", "gnuplot: killed after
  // 60 s", "gnuplot: ended by signal 11"), and otherwise holds what the
  // program wrote to standard error (its first kErrorKept bytes). A
  // platform that cannot start programs returns −1 with "<argv[0]>: cannot
  // start programs here".
  virtual int run_program(const std::vector<std::string>& argv, double seconds, std::string& error);

  // Takes the advisory lock of the file `name` (created when missing, never
  // truncated) and of the directory that holds it, without waiting; the
  // lock is held while the returned object lives. The directory's lock keeps
  // a second job out even when the file was removed meanwhile. On failure
  // returns null with status kLockedByOtherJob when another holder has
  // either, an error number otherwise.
  virtual std::unique_ptr<Lock> lock(std::string_view name, int& status) = 0;

  // Interrupts (SIGINT, SIGTERM). From catch_interrupts() on, the first one
  // only sets what interrupted() returns, and ends the wait of run_program
  // (the program's process group is killed; it returns −1 with
  // "<argv[0]>: interrupted"); a second one kills the process group of a
  // program still running and ends the process at once, as if it had not
  // been caught.
  virtual void catch_interrupts() = 0;
  // The number of the first interrupting signal caught, 0 while there is none.
  virtual int interrupted() = 0;

  // Console: fd 1 standard output, fd 2 standard error.
  virtual Sink& console(int fd) = 0;
  // True when standard input and standard error are both terminals.
  virtual bool interactive() = 0;
  virtual void wait_for_line() = 0;

  // True when the console stream fd (1 or 2) is a terminal.
  virtual bool terminal(int /*fd*/) { return false; }
  // A steady wall clock, seconds from an arbitrary start.
  virtual double wall_seconds() { return 0; }

  // Processor time consumed by the process (user plus system), seconds.
  virtual double cpu_seconds() = 0;
  virtual std::tm local_time() = 0;
  // A seed that differs between calls and between processes started at the
  // same moment (a high-resolution clock mixed with the process id).
  virtual std::uint64_t clock_seed() = 0;
};

