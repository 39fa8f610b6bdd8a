// Hints on standard error for control-file mistakes that the records leave
// silent or place nowhere: a setting on a line that ends its block at a #,
// a blank line, and a # after a program block that filled its 7 lines. The
// records of the report and standard output stay as they are.
#include <gtest/gtest.h>

#include <string>

#include "job.h"
#include "tests/control_file.h"

namespace {

const std::string kCompletion = "Program Completed\nPress Enter to Continue.\n";
const Lines kProgram = {"runs=1 *", "threshold=0.05 *", "seed=42 *", "#"};
const Lines kRunHead = {"size=100 *", "model=gaussian *", "AR lag=2 *", "type=curve intercept=1.0 slope=0.5 quadratic=0.1 *",
                        "fit=AR(4) *", "magnitude=0.9 *", "frequency=0.1 *"};

TEST(ControlHints, NameTheLineOfTheMistake) {
  struct Case {
    const char* name;
    Lines control;
    int status;
    std::string err;     // before the completion lines
    std::string record;  // a record the report keeps as before ("" none)
  };
  const Case cases[] = {
      {"a setting before a # in the comment",
       join({kProgram, kRunHead, {"std dev=1.0 *", "detrend=curve * see note #2"}}), 0,
       " Warning: line 13 of quintrel.cnl ends the run block of run 1 at its #: its setting detrend=curve is not "
       "read\n",
       ""},
      {"a setting before a # without a comment marker",
       join({kProgram, kRunHead, {"std dev=1.0 #"}}), 1,
       " Warning: line 12 of quintrel.cnl ends the run block of run 1 at its #: its setting std dev=1.0 is not read\n"
       " Hint: std dev= is not in the run block of run 1\n",
       " Error in reading the innovation standard deviation (std dev=)"},
      {"a setting of the program block", {"runs=1 *", "threshold=0.05 *", "seed=42 # end", "size=100 *"}, 1,
       " Warning: line 3 of quintrel.cnl ends the program block at its #: its setting seed=42 is not read\n",
       ""},
      {"a blank line between blocks", join({kProgram, {""}, kRunHead, {"std dev=1.0 *", "#"}}), 1,
       " Hint: line 5 of quintrel.cnl is blank: blocks follow one another without blank lines\n"
       " Stopped in run 1: see ARfit.out\n",
       " Place comment marker * after parameters on quintrel.cnl"},
      {"a blank first line of blanks and a tab", join({{"  \t "}, kProgram}), 1,
       " Hint: line 1 of quintrel.cnl is blank: blocks follow one another without blank lines\n", ""},
      {"a # after a full program block",
       join({{"runs=1 *", "threshold=0.05 *", "seed=42 *", "* one", "* two", "* three", "* four", "#"}, kRunHead,
             {"std dev=1.0 *", "#"}}),
       1,
       " Hint: the program block has at most 7 lines: the # on line 8 of quintrel.cnl ends an empty block after it\n"
       " Hint: size= is not in the run block of run 1\n",
       " Error in reading sample size"},
      {"a correct file", join({kProgram, kRunHead, {"std dev=1.0 *", "# end of run 1 * with its # comment"}}), 0, "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job;
    job.control(c.control);
    EXPECT_EQ(job.run(), c.status);
    EXPECT_EQ(job.plat.err, c.err + kCompletion);
    if (*c.record.c_str()) EXPECT_NE(find_line(job.lines("ARfit.out"), c.record), -1) << job.file("ARfit.out");
    // The hints are standard error's only.
    EXPECT_EQ(job.file("ARfit.out").find("Hint"), std::string::npos);
    EXPECT_EQ(job.plat.out.find("Hint"), std::string::npos);
  }
}

// A block that repeats the one before it word for word gets that block's
// hints again, on its own lines; a clean block between them changes
// nothing, and repeated clean blocks give none.
TEST(ControlHints, RepeatedBlocksKeepTheirHints) {
  const Lines program3 = {"runs=3 *", "threshold=0.05 *", "seed=42 *", "#"};
  const Lines twice = {"size=100 *", "size=200 *", "model=gaussian *", "AR lag=2 *", "type=none *",
                       "fit=AR(4) *", "magnitude=0.9 *", "frequency=0.1 *", "std dev=1.0 *", "#"};
  const Lines clean = {"size=100 *", "model=gaussian *", "AR lag=2 *", "type=none *", "fit=AR(4) *",
                       "magnitude=0.9 *", "frequency=0.1 *", "std dev=1.0 *", "#"};
  auto hint = [](int line, int run) {
    return " Hint: line " + std::to_string(line) + " of quintrel.cnl holds size=200, which no setting of the run block of run " +
           std::to_string(run) + " reads\n";
  };
  struct Case {
    const char* name;
    Lines control;
    std::string err;
  };
  const Case cases[] = {
      {"three blocks alike", join({program3, twice, twice, twice}), hint(6, 1) + hint(16, 2) + hint(26, 3)},
      {"a clean block between", join({program3, twice, clean, twice}), hint(6, 1) + hint(25, 3)},
      {"clean blocks alike", join({program3, clean, clean, clean}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job;
    job.control(c.control);
    EXPECT_EQ(job.run(), 0);
    EXPECT_EQ(job.plat.err, c.err + kCompletion);
  }
}

}  // namespace
