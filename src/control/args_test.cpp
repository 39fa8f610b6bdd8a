// Tests of the command line: --help, --version, a stray argument, none.
#include "control/args.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Result {
  int status;
  std::string out, err;
};

Result call(std::vector<const char*> argv) {
  Result r;
  r.status = args(static_cast<int>(argv.size()), argv.data(), r.out, r.err);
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

TEST(Args, AnyOtherArgumentIsRefusedWithStatusTwo) {
  const std::string message =
      "quintrel takes no arguments: it reads quintrel.cnl in the working directory (quintrel --help tells "
      "more)\n";
  struct Case {
    const char* why;
    std::vector<const char*> argv;
  } cases[] = {
      {"a file name", {"quintrel", "quintrel.cnl"}},
      {"a single-dash form", {"quintrel", "-h"}},
      {"a prefix of --help", {"quintrel", "--he"}},
      {"an empty argument", {"quintrel", ""}},
      {"--help with another word", {"quintrel", "--help", "x"}},
      {"--version twice", {"quintrel", "--version", "--version"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Result r = call(c.argv);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, message);
  }
}

}  // namespace
