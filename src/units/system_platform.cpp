// The real system behind the Platform layer.
#include "units/system_platform.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <csignal>
#include <filesystem>
#include <sched.h>
#include <iostream>
#include <csignal>
#include <locale.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "units/line_source.h"
extern char** environ;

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

int error_status() { return errno != 0 ? errno : EIO; }

std::pair<std::uint64_t, std::uint64_t> file_id(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Holds the lock file and its directory open; closing them releases the
// locks.
class FileLock : public Lock {
 public:
  FileLock(int fd, int dir_fd) : fd_(fd), dir_fd_(dir_fd) {}
  ~FileLock() override {
    ::close(fd_);
    ::close(dir_fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_, dir_fd_;
};

// flock without waiting: 0, kLockedByOtherJob, or an error number. A file
// system without locks (ENOLCK on some network file systems) cannot keep two
// jobs apart; the job runs as it did before locks.
int try_flock(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  const int e = errno;
  if (e == ENOLCK || e == EOPNOTSUPP) return 0;
  return e == EWOULDBLOCK ? kLockedByOtherJob : e;
}

// The first interrupting signal caught (0: none yet).
volatile std::sig_atomic_t caught_signal = 0;
// The process group of the outside program running now (0: none), killed
// when a second signal ends the process.
volatile std::sig_atomic_t child_group = 0;

// The first signal is only noted; a second one takes the signal's default
// action (the end of the process) at once. The signal is blocked while its
// handler runs, so the raised one is delivered when the handler returns.
void on_interrupt(int sig) {
  if (caught_signal != 0) {
    if (child_group > 0) ::kill(-static_cast<pid_t>(child_group), SIGKILL);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
    return;
  }
  caught_signal = sig;
}

// Pause between two looks at a child that closed its standard error but has
// not ended yet.
constexpr auto kExitPoll = std::chrono::milliseconds(5);

// Milliseconds left before `deadline`, at least 0.
int remaining_ms(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(std::min<long long>(left.count(), 1 << 30)) : 0;
}

// Longest wait of a child between two looks at the interrupt flag.
constexpr int kInterruptLookMs = 50;

// Reads the child's standard error from fd until its end, the deadline or
// an interrupt, keeping the first kErrorKept bytes. False when the deadline
// or an interrupt came first.
bool read_error(int fd, std::chrono::steady_clock::time_point deadline, std::string& kept) {
  char buf[4096];
  for (;;) {
    const int ms = remaining_ms(deadline);
    if (ms == 0 || caught_signal != 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int k = ::poll(&p, 1, std::min(ms, kInterruptLookMs));
    if (k < 0 && errno == EINTR) continue;
    if (k == 0) continue;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    kept.append(buf, std::min(static_cast<std::size_t>(n), kErrorKept - std::min(kErrorKept, kept.size())));
  }
}

// Waits for the child until the deadline or an interrupt; kills its
// process group then. False when it had to be killed.
bool reap(pid_t pid, std::chrono::steady_clock::time_point deadline, int& wstatus) {
  for (;;) {
    const pid_t r = ::waitpid(pid, &wstatus, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) return true;
    if (remaining_ms(deadline) == 0 || caught_signal != 0) {
      ::kill(-pid, SIGKILL);
      while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
      }
      return false;
    }
    std::this_thread::sleep_for(kExitPoll);
  }
}

// What run_program returns for a child that `ended` (or was killed) with
// wstatus, and its error text.
int program_status(const std::string& name, bool ended, int wstatus, double seconds, std::string& kept,
                   std::string& error) {
  if (!ended && caught_signal != 0) {
    error = name + ": interrupted";
    return -1;
  }
  if (!ended) {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", seconds);
    error = name + ": killed after " + limit + " s";
    return -1;
  }
  if (WIFSIGNALED(wstatus)) {
    error = name + ": ended by signal " + std::to_string(WTERMSIG(wstatus));
    return -1;
  }
  error = std::move(kept);
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

// Spawns argv with standard input and output on /dev/null, standard error
// on err_fd, in directory dir, in a process group of its own (so that a
// time-out kills whatever it started). Returns 0 or an error number.
int spawn(const std::vector<std::string>& argv, const std::string& dir, int err_fd, pid_t& pid) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawnattr_t at;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_init(&at);
  posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, err_fd, STDERR_FILENO);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&at, &none);
  posix_spawnattr_setsigdefault(&at, &defaults);
  posix_spawnattr_setpgroup(&at, 0);
  posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  const int rc = posix_spawnp(&pid, args[0], &fa, &at, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&at);
  return rc;
}

}  // namespace

SystemPlatform::SystemPlatform(std::filesystem::path dir) : dir_(std::move(dir)) {}
SystemPlatform::~SystemPlatform() = default;

bool SystemPlatform::exists(std::string_view name) {
  // lstat: a name that is there but cannot be followed or opened exists;
  // so does one that the directory does not let us look at (EACCES): its
  // open then says why.
  struct stat st {};
  return ::lstat((dir_ / std::string(name)).c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

std::unique_ptr<Source> SystemPlatform::open_read(std::string_view name, int& status) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; fstat then
  // refuses it like every other file that is not regular.
  int fd = ::open((dir_ / std::string(name)).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    status = error_status();
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    status = error_status();
    ::close(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    status = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  read_files_.push_back(file_id(st));
  status = 0;
  return make_fd_source(fd);
}

std::unique_ptr<Sink> SystemPlatform::create(std::string_view name, int& status) {
  // Opened without truncation, so that a name that is the file being read
  // (through a symbolic or a hard link) can be refused intact. O_NONBLOCK
  // keeps a FIFO without a reader from blocking the open (it fails with
  // ENXIO instead).
  int fd = ::open((dir_ / std::string(name)).c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    status = error_status();
    return nullptr;
  }
  struct stat st {};
  status = ::fstat(fd, &st) != 0 ? error_status() : refusal(name, file_id(st));
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // An empty file is left alone: truncating it changes nothing, and on
  // some file systems (ext4) it would make the close write the file out.
  if (status == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && ::ftruncate(fd, 0) != 0) status = error_status();
  return status == 0 ? output_sink(name, fd, file_id(st), status) : (::close(fd), nullptr);
}

int SystemPlatform::refusal(std::string_view name, FileId id) {
  if (std::find(read_files_.begin(), read_files_.end(), id) != read_files_.end()) return kIsControlFile;
  if (const std::string* other = other_output(name, id)) {
    same_as_ = *other;
    return kIsOtherOutput;
  }
  return 0;
}

std::unique_ptr<Sink> SystemPlatform::output_sink(std::string_view name, int fd, FileId id, int& status) {
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    status = error_status();
    ::close(fd);
    return nullptr;
  }
  // Unbuffered: the unit hands over whole records, and each of its writes
  // is then one system write, so a killed process never leaves a record of
  // Runs.csv or Lags.csv cut inside the stream's buffer.
  std::setvbuf(f, nullptr, _IONBF, 0);
  remember_output(name, id);
  status = 0;
  return std::make_unique<FileSink>(f);
}

const std::string* SystemPlatform::other_output(std::string_view name, FileId id) {
  for (const auto& [known, file] : created_) {
    if (known == name || file != id) continue;
    // The earlier name must still be that file: a file removed since may
    // have left its inode number to a new one.
    struct stat st {};
    if (::stat((dir_ / known).c_str(), &st) == 0 && file_id(st) == id) return &known;
  }
  return nullptr;
}

void SystemPlatform::remember_output(std::string_view name, FileId id) {
  for (auto& [known, file] : created_) {
    if (known != name) continue;
    file = id;
    return;
  }
  created_.emplace_back(std::string(name), id);
}

std::string SystemPlatform::reason(int status) {
  if (status == kIsOtherOutput) return "Is the same file as " + same_as_;
  return status_reason(status);
}

std::unique_ptr<Lock> SystemPlatform::lock(std::string_view name, int& status) {
  const std::filesystem::path file = dir_ / std::string(name);
  const std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
  int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    status = error_status();
    return nullptr;
  }
  int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  status = fd < 0 ? error_status() : try_flock(dir_fd);
  if (status == 0) status = try_flock(fd);
  if (status == 0) return std::make_unique<FileLock>(fd, dir_fd);
  if (fd >= 0) ::close(fd);
  ::close(dir_fd);
  return nullptr;
}

void SystemPlatform::catch_interrupts() {
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGINT, SIGTERM}) {
    // A signal ignored by whoever started the program (a background job of
    // a shell without job control ignores SIGINT) stays ignored.
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &sa, nullptr);
  }
}

int SystemPlatform::interrupted() { return caught_signal; }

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

bool SystemPlatform::terminal(int fd) { return (fd == 1 || fd == 2) && ::isatty(fd) == 1; }

double SystemPlatform::wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {

class FileRawSource : public RawSource {
 public:
  explicit FileRawSource(int fd) : fd_(fd) {}
  ~FileRawSource() override { ::close(fd_); }
  FileRawSource(const FileRawSource&) = delete;
  FileRawSource& operator=(const FileRawSource&) = delete;
  bool read(std::string& text, std::size_t most) override {
    const std::size_t at = text.size();
    text.resize(at + most);
    ssize_t n;
    do {
      n = ::read(fd_, text.data() + at, most);
    } while (n < 0 && errno == EINTR);
    failed_ = n < 0;
    text.resize(at + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    return n > 0;
  }
  bool failed() const override { return failed_; }

 private:
  int fd_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<RawSource> SystemPlatform::open_raw(std::string_view name, int& status) {
  int fd = ::open((dir_ / std::string(name)).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    status = error_status();
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    status = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  status = 0;
  return std::make_unique<FileRawSource>(fd);
}

std::vector<std::string> SystemPlatform::list_dir(std::string_view name) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir_ / std::string(name), ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

int SystemPlatform::cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return 1;
}

int SystemPlatform::make_directory(std::string_view name) {
  const std::filesystem::path p = dir_ / std::string(name);
  if (::mkdir(p.c_str(), 0777) == 0) return 0;
  if (errno != EEXIST) return error_status();
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return error_status();
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int SystemPlatform::identity(std::string_view name, std::uint64_t& device, std::uint64_t& inode) {
  struct stat st {};
  if (::stat((dir_ / std::string(name)).c_str(), &st) != 0) return error_status();
  device = static_cast<std::uint64_t>(st.st_dev);
  inode = static_cast<std::uint64_t>(st.st_ino);
  return 0;
}

int SystemPlatform::rename(std::string_view from, std::string_view to) {
  return ::rename((dir_ / std::string(from)).c_str(), (dir_ / std::string(to)).c_str()) == 0 ? 0 : error_status();
}

int SystemPlatform::read_all(std::string_view name, std::size_t limit, std::string& text) {
  text.clear();
  const int fd = ::open((dir_ / std::string(name)).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return error_status();
  struct stat st {};
  int status = 0;
  if (::fstat(fd, &st) != 0) {
    status = error_status();
  } else if (!S_ISREG(st.st_mode)) {
    status = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
  } else if (int refused = refusal(name, file_id(st)); refused != 0) {
    // What a helper wrote must be a file of its own, not the control file
    // or another output reached through a link.
    status = refused;
  } else if (static_cast<std::uint64_t>(st.st_size) > limit) {
    status = EFBIG;
  } else {
    char buf[1 << 16];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) status = error_status();
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
      if (text.size() > limit) {
        status = EFBIG;
        break;
      }
    }
  }
  ::close(fd);
  if (status != 0) text.clear();
  return status;
}

int SystemPlatform::run_program(const std::vector<std::string>& argv, double seconds, std::string& error) {
  error.clear();
  if (argv.empty()) {
    error = "program: no program named";
    return -1;
  }
  const std::string& name = argv[0];
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = name + ": " + status_reason(error_status());
    return -1;
  }
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(std::max(seconds, 0.0)));
  pid_t pid = 0;
  const int rc = spawn(argv, dir_.string(), fds[1], pid);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    error = name + ": " + status_reason(rc);
    return -1;
  }
  child_group = pid;
  std::string kept;
  read_error(fds[0], deadline, kept);
  ::close(fds[0]);
  int wstatus = 0;
  const bool ended = reap(pid, deadline, wstatus);
  child_group = 0;
  return program_status(name, ended, wstatus, seconds, kept, error);
}

std::unique_ptr<Sink> SystemPlatform::append(std::string_view name, std::uint64_t size, int& status) {
  // Not O_CREAT: what is continued must be there; not O_APPEND, so that the
  // cut below is where the writing goes on.
  int fd = ::open((dir_ / std::string(name)).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    status = error_status();
    return nullptr;
  }
  struct stat st {};
  status = ::fstat(fd, &st) != 0 ? error_status() : refusal(name, file_id(st));
  if (status == 0 && (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) < size)) status = EINVAL;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (status == 0 && (::ftruncate(fd, static_cast<off_t>(size)) != 0 ||
                      ::lseek(fd, static_cast<off_t>(size), SEEK_SET) < 0))
    status = error_status();
  return status == 0 ? output_sink(name, fd, file_id(st), status) : (::close(fd), nullptr);
}

int SystemPlatform::remove(std::string_view name) {
  if (::unlink((dir_ / std::string(name)).c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return 0;
  return error_status();
}

std::string directory_problem(const std::filesystem::path& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? "is not a directory" : status_reason(errno);
  if (!S_ISDIR(st.st_mode)) return "is not a directory";
  // The job opens files in it: it must be entered (x).
  if (::access(dir.c_str(), X_OK) != 0) return status_reason(errno);
  return "";
}
