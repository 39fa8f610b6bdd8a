// Tests of the command line: --help, --version, the options, refusals; and
// of the processor level from QUINTREL_CPU.
#include "control/args.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/cpu_level_guard.h"
#include "units/cpu.h"

namespace {

struct Result {
  int status;
  Options opt;
  std::string out, err;
};

Result call(std::vector<const char*> argv) {
  Result r;
  r.status = args(static_cast<int>(argv.size()), argv.data(), r.opt, r.out, r.err);
  return r;
}

TEST(Args, NoArgumentRunsTheProgram) {
  const Result r = call({"quintrel"});
  EXPECT_EQ(r.status, kRunProgram);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST(Args, VersionIsTheDateOfTheClosingBlock) {
  const Result r = call({"quintrel", "--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "quintrel version 2-16-2007\n");
  EXPECT_EQ(r.err, "");
}

TEST(Args, HelpNamesWhatIsReadAndWrittenAndTheReadme) {
  const Result r = call({"quintrel", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("Usage: quintrel ", 0), 0u);
  for (const char* word : {"quintrel.cnl", "ARfit.out", "Sim.log", "AR.data", "Forecast.out", "Runs.csv",
                           "Lags.csv", "Summary.out", "README.md", "--version"}) {
    SCOPED_TRACE(word);
    EXPECT_NE(r.out.find(word), std::string::npos);
  }
  // Lines fit an 80-column terminal.
  size_t start = 0;
  for (size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 80u) << r.out.substr(start, end - start);
}

TEST(Args, OptionsInAnyOrderWithOneDirectory) {
  using M = Options::Mode;
  struct Case {
    const char* why;
    std::vector<const char*> argv;
    M mode;
    int jobs, part, parts;
    const char* dir;
  } cases[] = {
      {"a directory", {"quintrel", "study"}, M::kRun, 1, 0, 0, "study"},
      {"--check", {"quintrel", "--check"}, M::kCheck, 1, 0, 0, "."},
      {"--jobs 0 after the directory", {"quintrel", "job", "--jobs", "0"}, M::kRun, 0, 0, 0, "job"},
      {"-j with --check", {"quintrel", "-j", "4", "--check", "d"}, M::kCheck, 4, 0, 0, "d"},
      {"--part K/N", {"quintrel", "--part", "3/7", "d"}, M::kPart, 1, 3, 7, "d"},
      {"--part N/N", {"quintrel", "--part", "7/7"}, M::kPart, 1, 7, 7, "."},
      {"--merge", {"quintrel", "--merge", "d"}, M::kMerge, 1, 0, 0, "d"},
      {"--resume", {"quintrel", "--resume", "-j", "2"}, M::kResume, 2, 0, 0, "."},
      {"--resume of a part", {"quintrel", "--part", "2/3", "--resume", "d"}, M::kResume, 1, 2, 3, "d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Result r = call(c.argv);
    EXPECT_EQ(r.status, kRunProgram) << r.err;
    EXPECT_EQ(r.opt.mode, c.mode);
    EXPECT_EQ(r.opt.jobs, c.jobs);
    EXPECT_EQ(r.opt.part, c.part);
    EXPECT_EQ(r.opt.parts, c.parts);
    EXPECT_EQ(r.opt.dir, c.dir);
  }
}

TEST(Args, MalformedArgumentsAreRefusedWithStatusTwo) {
  struct Case {
    const char* why;
    std::vector<const char*> argv;
    const char* says;
  } cases[] = {
      {"a single-dash form", {"quintrel", "-h"}, "unknown option -h"},
      {"a prefix of --help", {"quintrel", "--he"}, "unknown option --he"},
      {"an empty argument", {"quintrel", ""}, "an empty argument is neither an option nor a directory"},
      {"control bytes in an option", {"quintrel", "--x\x1b[31m"}, "unknown option --x?[31m"},
      {"--resume twice", {"quintrel", "--resume", "--resume"}, "--resume is given twice"},
      {"--resume with --merge", {"quintrel", "--resume", "--merge"}, "only one of --check, --part, --merge and --resume"},
      {"--part twice", {"quintrel", "--part", "1/2", "--part", "2/2"}, "--part is given twice"},
      {"--help with another word", {"quintrel", "--help", "x"}, "unknown option --help"},
      {"--version twice", {"quintrel", "--version", "--version"}, "unknown option --version"},
      {"two directories", {"quintrel", "a", "b"}, "only one directory"},
      {"--jobs without a count", {"quintrel", "--jobs"}, "--jobs takes a number"},
      {"--jobs negative", {"quintrel", "--jobs", "-1"}, "--jobs takes a number"},
      {"--jobs too many", {"quintrel", "-j", "1025"}, "-j takes a number"},
      {"--jobs twice", {"quintrel", "-j", "2", "--jobs", "2"}, "--jobs is given twice"},
      {"--part without N", {"quintrel", "--part", "3"}, "--part takes K/N"},
      {"--part K above N", {"quintrel", "--part", "5/4"}, "--part takes K/N"},
      {"--part 0/N", {"quintrel", "--part", "0/4"}, "--part takes K/N"},
      {"--part with a sign", {"quintrel", "--part", "+1/4"}, "--part takes K/N"},
      {"two modes", {"quintrel", "--check", "--merge"}, "only one of --check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Result r = call(c.argv);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("quintrel: ", 0), 0u);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  }
}

TEST(Args, HelpNamesTheProcessorLevelVariable) {
  const Result r = call({"quintrel", "--help"});
  for (const char* word : {"QUINTREL_CPU", "baseline", "x86-64-v2", "x86-64-v3", "x86-64-v4"}) {
    SCOPED_TRACE(word);
    EXPECT_NE(r.out.find(word), std::string::npos);
  }
}

// Unset or empty runs the machine's level; a level's exact name at or below
// the machine's is taken; anything else is refused, with one line and
// status 2, and nothing changes.
TEST(CpuSetting, TakesTheMachinesLevelsAndRefusesTheRest) {
  CpuLevelGuard guard;
  const CpuLevel machine = machine_level();
  const std::string machine_name(kCpuLevelNames[static_cast<std::size_t>(machine)]);
  const std::string unknown = " is not a processor level: baseline, x86-64-v2, x86-64-v3 or x86-64-v4\n";
  struct Case {
    const char* value;  // null: not set
    std::string err;    // empty: accepted
  } cases[] = {
      {nullptr, ""},
      {"", ""},
      {"x86-64-v5", "QUINTREL_CPU=x86-64-v5" + unknown},
      {"X86-64-V3", "QUINTREL_CPU=X86-64-V3" + unknown},
      {"v3", "QUINTREL_CPU=v3" + unknown},
      {"baseline ", "QUINTREL_CPU=baseline " + unknown},
      {"native", "QUINTREL_CPU=native" + unknown},
      {"x86-64-v3\n\x1b[1m\xff", "QUINTREL_CPU=x86-64-v3??[1m?" + unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(not set)");
    ASSERT_TRUE(force_cpu_level(CpuLevel::baseline));
    std::string err;
    EXPECT_EQ(cpu_setting(c.value, err), c.err.empty() ? kRunProgram : kUsageStatus);
    EXPECT_EQ(err, c.err);
    // Refused or unset: the level in force stays.
    EXPECT_EQ(cpu_level(), CpuLevel::baseline);
  }
  for (std::size_t i = 0; i < kCpuLevels; ++i) {
    const std::string name(kCpuLevelNames[i]);
    SCOPED_TRACE(name);
    const CpuLevel level = static_cast<CpuLevel>(i);
    ASSERT_TRUE(force_cpu_level(CpuLevel::baseline));
    std::string err;
    const int status = cpu_setting(name.c_str(), err);
    if (level <= machine) {
      EXPECT_EQ(status, kRunProgram);
      EXPECT_EQ(err, "");
      EXPECT_EQ(cpu_level(), level);
    } else {
      EXPECT_EQ(status, kUsageStatus);
      EXPECT_EQ(err, "QUINTREL_CPU=" + name + " is above this processor's level, " + machine_name + "\n");
      EXPECT_EQ(cpu_level(), CpuLevel::baseline);
    }
  }
}

}  // namespace
