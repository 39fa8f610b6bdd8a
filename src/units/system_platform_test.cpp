// Tests of the real platform's files: what the control file may be, how its
// lines are read, and which outputs create refuses. Real files in a
// temporary directory.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "units/system_platform.h"

namespace {

namespace fs = std::filesystem;

class PlatformFiles : public ::testing::Test {
 protected:
  PlatformFiles() {
    static int counter = 0;
    dir = fs::temp_directory_path() /
          ("quintrel-platform-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~PlatformFiles() override {
    std::error_code ec;
    fs::permissions(dir / "unreadable", fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
  }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream f(dir / name, std::ios::binary);
    f << bytes;
  }
  std::string read(const std::string& name) {
    std::ifstream f(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  fs::path dir;
};

TEST_F(PlatformFiles, OpenReadRefusesAllButRegularFiles) {
  write("plain", "runs=1 *\n");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dir / "null");
  fs::create_symlink("/dev/zero", dir / "zero");
  fs::create_symlink("loop2", dir / "loop1");
  fs::create_symlink("loop1", dir / "loop2");
  fs::create_symlink("nowhere", dir / "dangling");
  write("unreadable", "runs=1 *\n");
  fs::permissions(dir / "unreadable", fs::perms::none);

  struct Row {
    const char* name;
    bool exists;
    int status;
    const char* reason;
  };
  const Row rows[] = {
      {"plain", true, 0, ""},
      {"missing", false, ENOENT, "No such file or directory"},
      {"folder", true, EISDIR, "Is a directory"},
      {"fifo", true, kNotRegularFile, "Not a regular file"},  // must not block
      {"null", true, kNotRegularFile, "Not a regular file"},
      {"zero", true, kNotRegularFile, "Not a regular file"},
      {"loop1", true, ELOOP, "Too many levels of symbolic links"},
      {"dangling", true, ENOENT, "No such file or directory"},
      {"unreadable", true, EACCES, "Permission denied"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (std::string(r.name) == "unreadable" && ::geteuid() == 0) {
      std::cout << "[ SKIPPED  ] no-permission row: root reads every file\n";
      continue;
    }
    SystemPlatform plat(dir);
    EXPECT_EQ(plat.exists(r.name), r.exists);
    int status = -1;
    auto src = plat.open_read(r.name, status);
    EXPECT_EQ(status, r.status);
    EXPECT_EQ(src == nullptr, r.status != 0);
    if (r.status != 0) {
      EXPECT_EQ(plat.reason(status), r.reason);
    }
  }
}

TEST_F(PlatformFiles, LinesEndAtLfCrLfOrALoneCrAndKeepEightyCharacters) {
  const std::string x90(90, 'x'), x80(80, 'x');
  std::vector<std::string> across(65530, "");
  across.push_back("abcdefghij");
  struct Row {
    const char* why;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {"empty file", "", {}},
      {"LF", "a *\nb *\n", {"a *", "b *"}},
      {"CR LF", "a *\r\nb *\r\n", {"a *", "b *"}},
      {"lone CR", "a *\rb *\r", {"a *", "b *"}},
      {"mixed ends", "a\rb\r\nc\nd", {"a", "b", "c", "d"}},
      {"no end on the last line", "a *\nb *", {"a *", "b *"}},
      {"empty lines of each kind", "\n\r\n\r", {"", "", ""}},
      {"CR then CR: two lines", "a\r\rb\n", {"a", "", "b"}},
      {"long line cut, the next one whole", x90 + "\nb\n", {x80, "b"}},
      {"long line ended by CR LF", x90 + "\r\nb", {x80, "b"}},
      {"NUL bytes are characters", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      // The file is read 64 KiB at a time.
      {"CR LF across a read", std::string(65535, 'x') + "\r\nb", {x80, "b"}},
      {"a line across a read", std::string(65530, '\n') + "abcdefghij\n", across},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    write("cnl", r.bytes);
    SystemPlatform plat(dir);
    int status = -1;
    auto src = plat.open_read("cnl", status);
    ASSERT_EQ(status, 0);
    std::vector<std::string> got;
    std::string line;
    while (src->getline(line)) got.push_back(line);
    EXPECT_EQ(got, r.lines);
  }
}

// A 10 MB line is skipped, not stored: the line handed back never grows
// past what it keeps.
TEST_F(PlatformFiles, AHugeLineIsNotStored) {
  {
    std::ofstream f(dir / "cnl", std::ios::binary);
    f << "runs=1 *";
    std::string chunk(1 << 20, 'y');
    for (int i = 0; i < 10; ++i) f << chunk;
    f << "\nthreshold=0.05 *\n";
  }
  SystemPlatform plat(dir);
  int status = -1;
  auto src = plat.open_read("cnl", status);
  ASSERT_EQ(status, 0);
  std::string line;
  ASSERT_TRUE(src->getline(line));
  EXPECT_EQ(line, "runs=1 *" + std::string(72, 'y'));
  EXPECT_LT(line.capacity(), 1024u);
  ASSERT_TRUE(src->getline(line));
  EXPECT_EQ(line, "threshold=0.05 *");
  EXPECT_FALSE(src->getline(line));
}

TEST_F(PlatformFiles, CreateRefusesTheFileBeingReadBeforeTruncating) {
  const std::string control = "runs=1 *\nthreshold=0.05 *\n";
  write("quintrel.cnl", control);
  fs::create_symlink("quintrel.cnl", dir / "ARfit.out");
  fs::create_hard_link(dir / "quintrel.cnl", dir / "Sim.log");
  fs::create_symlink(dir / "quintrel.cnl", dir / "Forecast.out");
  write("AR.data", "old contents\n");
  fs::create_directory(dir / "folder");

  SystemPlatform plat(dir);
  int status = -1;
  auto src = plat.open_read("quintrel.cnl", status);
  ASSERT_EQ(status, 0);
  struct Row {
    const char* name;
    int status;
    const char* reason;
  };
  const Row rows[] = {
      {"ARfit.out", kIsControlFile, "Is the control file"},  // symbolic link
      {"Sim.log", kIsControlFile, "Is the control file"},    // hard link
      {"Forecast.out", kIsControlFile, "Is the control file"},  // absolute link
      {"AR.data", 0, ""},
      {"new.out", 0, ""},
      {"folder", EISDIR, "Is a directory"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    status = -1;
    auto sink = plat.create(r.name, status);
    EXPECT_EQ(status, r.status);
    EXPECT_EQ(sink == nullptr, r.status != 0);
    if (r.status != 0) {
      EXPECT_EQ(plat.reason(status), r.reason);
    }
    if (sink) {
      EXPECT_TRUE(sink->close());
      EXPECT_EQ(read(r.name), "");  // created or truncated
    }
  }
  EXPECT_EQ(read("quintrel.cnl"), control);
  std::string line;
  ASSERT_TRUE(src->getline(line));
  EXPECT_EQ(line, "runs=1 *");
}

TEST_F(PlatformFiles, AnOutputOnAFullDeviceFailsOnWriting) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  fs::create_symlink("/dev/full", dir / "ARfit.out");
  SystemPlatform plat(dir);
  int status = -1;
  auto sink = plat.create("ARfit.out", status);
  ASSERT_EQ(status, 0);
  // Unbuffered: the write itself is refused.
  EXPECT_FALSE(sink->write(" text\n"));
  EXPECT_EQ(sink->error(), "No space left on device");
}

TEST_F(PlatformFiles, AFifoOutputWithoutAReaderDoesNotBlock) {
  ASSERT_EQ(::mkfifo((dir / "ARfit.out").c_str(), 0600), 0);
  SystemPlatform plat(dir);
  int status = -1;
  auto sink = plat.create("ARfit.out", status);
  EXPECT_EQ(sink, nullptr);
  EXPECT_EQ(status, ENXIO);
}


// Outside programs: the exit status, the captured standard error, a program
// that is not there, one that runs past its time limit, the directory it
// runs in. The programs are the system's own (coreutils).
TEST_F(PlatformFiles, RunProgramReportsStatusAndStandardError) {
  struct Row {
    const char* rule;
    std::vector<std::string> argv;
    double seconds;
    int status;
    const char* error;   // exact text, or its start when prefix is true
    bool prefix;
  };
  const Row rows[] = {
      {"success", {"true"}, 10, 0, "", false},
      {"failure status", {"false"}, 10, 1, "", false},
      {"standard error captured", {"cat", "no-such-file"}, 10, 1, "cat: ", true},
      {"standard output discarded", {"echo", "hello"}, 10, 0, "", false},
      {"not found", {"quintrel-no-such-program"}, 10, -1, "quintrel-no-such-program: No such file or directory", false},
      {"time limit", {"sleep", "30"}, 0.2, -1, "sleep: killed after 0.2 s", false},
      {"no program", {}, 10, -1, "program: no program named", false},
  };
  SystemPlatform plat(dir);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.rule);
    std::string error = "left over";
    EXPECT_EQ(plat.run_program(r.argv, r.seconds, error), r.status);
    if (r.prefix) {
      EXPECT_EQ(error.substr(0, std::string(r.error).size()), r.error);
      EXPECT_NE(error.find("no-such-file"), std::string::npos);
    } else {
      EXPECT_EQ(error, r.error);
    }
  }
}

TEST_F(PlatformFiles, RunProgramRunsInThePlatformsDirectory) {
  SystemPlatform plat(dir);
  std::string error;
  ASSERT_EQ(plat.run_program({"touch", "made-here"}, 10, error), 0) << error;
  EXPECT_TRUE(fs::exists(dir / "made-here"));
}

TEST_F(PlatformFiles, MakeDirectoryAndReadAll) {
  SystemPlatform plat(dir);
  EXPECT_EQ(plat.make_directory("Plots"), 0);
  EXPECT_EQ(plat.make_directory("Plots"), 0);   // already there
  write("plain", "abc\ndef");
  EXPECT_EQ(plat.make_directory("plain"), ENOTDIR);
  std::string text;
  EXPECT_EQ(plat.read_all("plain", 100, text), 0);
  EXPECT_EQ(text, "abc\ndef");
  EXPECT_EQ(plat.read_all("plain", 3, text), EFBIG);
  EXPECT_EQ(text, "");
  EXPECT_EQ(plat.read_all("Plots", 100, text), EISDIR);
  EXPECT_EQ(plat.read_all("nothing", 100, text), ENOENT);
}

}  // namespace
