// Mistakes in the settings of a control file that used to pass in silence:
// a list half read as one value, a word=value that no setting reads, a
// block passed over by first run= without being read, and a needed setting
// that is missing altogether. Each stops the job and --check alike, or gets
// a hint on standard error, and an order-0 model needs no root settings.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "control/check.h"
#include "control/quintrel.h"
#include "job.h"
#include "tests/control_file.h"

namespace {

// Feeds control files that hold a mistake, or a correct form close to one, to the job and to
// check(), and compares status, message and hint. Messages that stop a job are looked for on
// standard output or in the report; hints belong on standard error, ahead of the completion text
// that ends it even when the job stopped. The files are joined from program and run blocks, or
// written out line by line where the layout itself matters. The last test holds the quotations in
// the notes against real output.
const std::string kCompletion = "Program Completed\nPress Enter to Continue.\n";

// The job and --check on the same file: both stop, both show `message`
// (the job on standard output or in its report, as the run would).
void expect_both_stop(const Lines& file, const std::string& message) {
  // The job and the check each get their own Job, so the text of one cannot satisfy the search in
  // the other.
  Job job;
  job.control(file);
  EXPECT_EQ(job.run(), 1);
  // Some messages reach only the report, so both places are searched together. For the check,
  // standard output alone has to show the message.
  const std::string shown = job.plat.out + job.file("ARfit.out");
  EXPECT_NE(shown.find(message), std::string::npos) << shown;
  Job checked;
  checked.control(file);
  EXPECT_EQ(check(checked.plat), 1);
  EXPECT_NE(checked.plat.out.find(message), std::string::npos) << checked.plat.out;
}

// The message quotes the value as written and then offers a corrected form, and both parts are
// compared. Blanks around the commas disappear, two fit values merge into one parenthesis (AR(4)
// ,AR(8) becomes AR(4,8)), and stray text after the parenthesis is dropped. When a blank and a
// second parenthesis both occur, the message about the blank is the one given.
TEST(ListMistakes, AValueHalfReadAsAListIsRefusedWithTheListForm) {
  const struct Case {
    const char* why;
    Settings changes;
    std::string message;
  } cases[] = {
      {"a blank before the comma", {{"magnitude", "magnitude=0.9 ,0.5"}},
       " The value magnitude=0.9 ,0.5 in the run block of run 1 goes on after a blank: write a list without blanks, "
       "as magnitude=0.9,0.5\n"},
      {"blanks before the comma of a list", {{"size", "size=50,100  ,200"}},
       " The value size=50,100  ,200 in the run block of run 1 goes on after a blank: write a list without blanks, "
       "as size=50,100,200\n"},
      {"blanks after the = as well", {{"dev", "std dev=  1.0 ,2.0"}},
       " The value std dev=  1.0 ,2.0 in the run block of run 1 goes on after a blank: write a list without blanks, "
       "as std dev=1.0,2.0\n"},
      {"a blank before the comma of a text", {{"model", "model=gaussian ,uniform"}},
       " The value model=gaussian ,uniform in the run block of run 1 goes on after a blank: write a list without "
       "blanks, as model=gaussian,uniform\n"},
      {"two fit values", {{"fit", "fit=AR(4),AR(8)"}},
       " The value fit=AR(4),AR(8) in the run block of run 1 goes on after its closing parenthesis: write the lags "
       "as fit=AR(4,8)\n"},
      {"a blank before the comma of two fit values", {{"fit", "fit=AR(4) ,AR(8)"}},
       " The value fit=AR(4) ,AR(8) in the run block of run 1 goes on after a blank: write a list without blanks, "
       "as fit=AR(4,8)\n"},
      {"text after the parenthesis", {{"fit", "fit=AR(4)x"}},
       " The value fit=AR(4)x in the run block of run 1 goes on after its closing parenthesis: write the lags as "
       "fit=AR(4)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    expect_both_stop(join({program(4), run_block(c.changes)}), c.message);
  }
}

// The counterpart of the refused forms. Two fit lags with repeat=2 make 2 conditions and 4 runs;
// two sizes with two fit lags and no repeat= make 4 conditions of one run each. Both fill the 4
// runs of the program block. The middle case shows that a blank followed by another setting ends a
// list and is not taken for a broken one.
TEST(ListMistakes, ListsWrittenRightStillRead) {
  const struct Case {
    const char* why;
    Settings changes;
    const char* checked;
  } cases[] = {
      {"fit lags in one parenthesis", {{"fit", "fit=AR(4,8)"}, {"repeat", "repeat=2"}},
       " Checked quintrel.cnl: 4 runs in 2 conditions\n"},
      {"a blank after the value, then the next setting",
       {{"magnitude", "magnitude=0.9,0.5  frequency=0.1"}, {"frequency", ""}, {"repeat", "repeat=2"}},
       " Checked quintrel.cnl: 4 runs in 2 conditions\n"},
      {"lists of sizes and of fit lags", {{"size", "size=50,100"}, {"fit", "fit=AR(2,4)"}},
       " Checked quintrel.cnl: 4 runs in 4 conditions\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Job job;
    job.control(join({program(4), run_block(c.changes)}));
    EXPECT_EQ(check(job.plat), 0);
    EXPECT_EQ(job.plat.out, c.checked);
  }
}

// The reproducer's file: both mistakes in one block, the fit lags met first
// (they come first in the grid's order).
TEST(ListMistakes, TheReportedFileStopsInItsFirstRun) {
  // Written out in full instead of using run_block, because here several settings share a line.
  // Each block has repeat=2, and the second block is correct.
  const Lines file = {"runs=4 *", "threshold=0.05 *", "seed=42 csv summary *", "#",
                      "size=50 model=gaussian AR lag=2 type=none *", "fit=AR(4),AR(8) *",
                      "magnitude=0.9 ,0.5 frequency=0.1 std dev=1.0 repeat=2 *", "#",
                      "size=50 model=gaussian AR lag=2 type=none fit=AR(4) *",
                      "magnitude=0.9 frequency=0.1 std dev=1.0 repeat=2 *", "#"};
  Job job;
  job.control(file);
  EXPECT_EQ(check(job.plat), 1);
  // Compared as a whole: only the first mistake met is reported, the magnitude list is not
  // mentioned, and the last line names the run in which the job would stop.
  EXPECT_EQ(job.plat.out,
            " The value fit=AR(4),AR(8) in the run block of run 1 goes on after its closing parenthesis: write the "
            "lags as fit=AR(4,8)\n The job would stop in run 1\n");
}

TEST(UnreadSettings, AWordValueThatNoSettingReadsGetsAHint) {
  const struct Case {
    const char* why;
    Lines file;
    // A hint alone leaves the status at 0. The misspelt magnitude ends in 1 because the setting it
    // should have given is then missing, which adds a second hint.
    int status;
    std::string err;
  } cases[] = {
      {"first_run= in the program block", join({program(1, {"first_run=234"}), run_block()}), 0,
       " Hint: line 4 of quintrel.cnl holds first_run=234, which no setting of the program block reads\n"},
      {"first run= with two blanks", join({program(1, {"csv first  run=234"}), run_block()}), 0,
       " Hint: line 4 of quintrel.cnl holds csv first  run=234, which no setting of the program block reads\n"},
      {"a misspelt keyword in a run block", join({program(1), run_block({{"frist", "frist run=5"}})}), 0,
       " Hint: line 13 of quintrel.cnl holds frist run=5, which no setting of the run block of run 1 reads\n"},
      {"a keyword cut short, beside a setting", join({program(1), run_block({{"magnitude", "magnitud=0.9 frequency=0.1"},
                                                                            {"frequency", ""}})}),
       1,
       " Hint: line 10 of quintrel.cnl holds magnitud=0.9, which no setting of the run block of run 1 reads\n"
       " Hint: magnitude= is not in the run block of run 1\n"},
      {"a correct file", join({program(1, {"csv first run=1"}), run_block({{"repeat", "repeat=1"}})}), 0, ""},
      // An = inside a value is part of that value, read or not, and the
      // block may end right after it.
      {"an = inside an unread value", join({program(1), run_block({{"frist", "frist run=5=6"}})}), 0,
       " Hint: line 13 of quintrel.cnl holds frist run=5=6, which no setting of the run block of run 1 reads\n"},
      {"an = inside a read value ending the block", join({program(1), run_block({{"dev", "std dev=1.0="}})}), 1,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Job job;
    job.control(c.file);
    EXPECT_EQ(job.run(), c.status);
    // An exact comparison, so a surplus hint fails the case as surely as a missing one.
    EXPECT_EQ(job.plat.err, c.err + kCompletion);
    // Hints must stay off standard output, where they would mix with the job's own records.
    EXPECT_EQ(job.plat.out.find("Hint"), std::string::npos);
  }
}

// The file of the report: first run= passes over an empty block (a # line
// after the program block's #) and would give every later run the next
// block's settings.
const Lines kEmptyBlockStudy = {
    "runs=1 *", "threshold=0.05 *", "seed=20261216 *", "first run=1001 csv *", "#", "# AR(2) grid",
    "size=50,100 * sample sizes", "model=gaussian *", "AR lag=2 *", "type=none *", "fit=AR(6) *",
    "magnitude=0.5,0.8 *", "frequency=0.1 *", "std dev=1.0 *", "repeat=1000 *", "#"};

// In each file the mistake is in a block or condition before the first run to be done. With two
// magnitudes and repeat=2, for example, the first block covers runs 1 to 4; first run=5 starts in
// the good second block, yet the magnitude 1.5 must still stop the job.
TEST(PassedOverBlocks, AreReadAsTheirRunsWouldReadThem) {
  const struct Case {
    const char* why;
    Lines file;
    std::string message;
  } cases[] = {
      {"an empty block", kEmptyBlockStudy, " Error in reading sample size\n"},
      {"a value out of bounds in a condition passed over",
       join({program(1, {"first run=5"}), run_block({{"magnitude", "magnitude=0.5,1.5"}, {"repeat", "repeat=2"}}),
             run_block()}),
       "  Magnitude of 1st AR root   1.500 > 1.0\n"},
      {"a fit lag the series cannot hold",
       join({program(1, {"first run=3"}), run_block({{"size", "size=10"}, {"fit", "fit=AR(8)"}, {"repeat", "repeat=2"}}),
             run_block()}),
       " Error in subroutine far ier =  3\n"},
      {"std dev=0 in a job of many runs", join({program(2, {"first run=2"}), run_block({{"dev", "std dev=0.0"}}),
                                               run_block({{"repeat", "repeat=2"}})}),
       " std dev=0 in a job of 2 runs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    expect_both_stop(c.file, c.message);
  }
}

// With two workers the refusal must read the same as with one process: standard output, standard
// error and report are compared in full, so a message printed once per worker would fail.
TEST(PassedOverBlocks, WorkersStopAsOneProcessDoes) {
  Lines file = kEmptyBlockStudy;
  // Raises the number of runs from 1 to 4, so that there is more than one run to share between the
  // two workers.
  file[0] = "runs=4 *";
  Job serial, parallel;
  serial.control(file);
  parallel.control(file);
  Options opt;
  opt.jobs = 2;
  EXPECT_EQ(serial.run(), 1);
  EXPECT_EQ(quintrel(parallel.plat, opt), 1);
  EXPECT_EQ(parallel.plat.out, serial.plat.out);
  EXPECT_EQ(parallel.plat.err, serial.plat.err);
  EXPECT_EQ(parallel.file("ARfit.out"), serial.file("ARfit.out"));
}

// Two sizes, two magnitudes and repeat=1000 give four conditions of 1000 runs, so run 1001 opens
// the second one. The magnitude changes before the size does: the second condition is size 50 with
// 0.8, not size 100 with 0.5.
TEST(PassedOverBlocks, AGoodStudyRunsItsRunWithItsOwnSettings) {
  Lines file = kEmptyBlockStudy;
  file.erase(file.begin() + 5);  // the empty block's #
  Job job;
  job.control(file);
  ASSERT_EQ(job.run(), 0) << job.plat.out;
  const std::vector<std::string> rows = job.lines("Runs.csv");
  // The heading and the one run asked for. The test has to end here on another count, as rows[1]
  // is read next.
  ASSERT_EQ(rows.size(), 2u);
  // Run 1001 is the first run of the second condition: size 50, magnitude 0.8.
  EXPECT_EQ(rows[1].rfind("1001,", 0), 0u) << rows[1];
  // The commas at both ends make the fields match whole, so that a size of 150 or a last field of
  // 1.5 would not pass.
  EXPECT_NE(rows[1].find(",50,gaussian,2,0,none,6,0.8,0.1,1,"), std::string::npos) << rows[1];
}

TEST(OrderZero, WhiteNoiseNeedsNoRootSettings) {
  const struct Case {
    const char* why;
    Settings changes;
    // The line shows the root settings that were given and omits those left out, although an
    // order-0 model does not need them. MA lag=0 is written as AR lag=0, as both mean white noise.
    const char* settings;  // the summary's first settings line
  } cases[] = {
      {"AR lag=0 without magnitude= and frequency=", {{"lag", "AR lag=0"}, {"magnitude", ""}, {"frequency", ""}},
       " Settings  size=100 model=gaussian AR lag=0 std dev=1.0"},
      {"MA lag=0 with frequency= only", {{"lag", "MA lag=0"}, {"magnitude", ""}},
       " Settings  size=100 model=gaussian AR lag=0 frequency=0.1 std dev=1.0"},
      {"AR lag=0 with both, as before", {{"lag", "AR lag=0"}},
       " Settings  size=100 model=gaussian AR lag=0 magnitude=0.9 frequency=0.1 std dev=1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Job job;
    Settings changes = c.changes;
    // Makes the block's single condition fill the two runs that the program block asks for.
    changes.push_back({"repeat", "repeat=2"});
    job.control(join({program(2, {"csv summary"}), run_block(changes)}));
    ASSERT_EQ(job.run(), 0) << job.plat.out;
    // Nothing but the completion text: a missing root setting must not bring a hint when the order
    // is 0.
    EXPECT_EQ(job.plat.err, kCompletion);
    EXPECT_NE(find_line(job.lines("Summary.out"), c.settings), -1) << job.file("Summary.out");
  }
}

// The hint is for a setting that is absent. With magnitude=x the setting is there but unreadable,
// so the same record is written and no hint comes with it. In the slope case a single changed line
// brings the trend type, the intercept and the quadratic term, which leaves only the slope
// missing.
TEST(MissingSettings, AHintNamesTheSettingAndTheRecordStaysAsItWas) {
  const struct Case {
    const char* why;
    Settings changes;
    std::string hint;
    std::string record;
  } cases[] = {
      {"magnitude of an AR(2) model", {{"magnitude", ""}}, " Hint: magnitude= is not in the run block of run 1\n",
       " Error in reading root magnitude"},
      {"frequency of an MA(1) model", {{"lag", "MA lag=1"}, {"frequency", ""}},
       " Hint: frequency= is not in the run block of run 1\n", " Error in reading root frequency"},
      {"size", {{"size", ""}}, " Hint: size= is not in the run block of run 1\n", " Error in reading sample size"},
      {"std dev", {{"dev", ""}}, " Hint: std dev= is not in the run block of run 1\n",
       " Error in reading the innovation standard deviation (std dev=)"},
      {"slope of a curve trend", {{"type", "type=curve intercept=1.0 quadratic=0.1"}},
       " Hint: slope= is not in the run block of run 1\n", " You must set the linear slope of the trend"},
      {"a value that cannot be read: no hint", {{"magnitude", "magnitude=x"}}, "", " Error in reading root magnitude"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Job job;
    job.control(join({program(1), run_block(c.changes)}));
    EXPECT_EQ(job.run(), 1);
    EXPECT_EQ(job.plat.err, c.hint + kCompletion);
    EXPECT_NE(find_line(job.out_lines(), c.record), -1) << job.plat.out;
  }
}

}  // namespace

namespace {

// Every line that docs/notes-settings.md quotes in a text block is a line
// the program writes for the mistakes the notes describe.
TEST(SettingsNotes, EveryQuotedLineIsTheProgramsOwn) {
  // One file for each mistake the notes quote, plus the order-0 study, whose line comes from
  // Summary.out and not from a message.
  const Lines files[] = {
      join({program(4), run_block({{"magnitude", "magnitude=0.9 ,0.5"}})}),
      join({program(4), run_block({{"fit", "fit=AR(4),AR(8)"}})}),
      join({program(1, {"first_run=234"}), run_block()}),
      join({program(1), run_block({{"frist", "frist run=5"}})}),
      join({program(2, {"summary"}),
            run_block({{"lag", "AR lag=0"}, {"magnitude", ""}, {"frequency", ""}, {"repeat", "repeat=2"}})}),
      join({program(1), run_block({{"magnitude", ""}})}),
  };
  std::string written;
  for (const Lines& f : files) {
    Job job;
    job.control(f);
    // The status is left unchecked because it differs: some of these files stop the job and others
    // finish with only a hint.
    job.run();
    written += job.plat.out + job.plat.err + job.file("Summary.out");
  }
  const std::vector<std::string> have = split_lines(written);
  // The notes are read from the source tree, so the build has to define QUINTREL_SOURCE_DIR as a
  // string.
  std::ifstream in(std::string(QUINTREL_SOURCE_DIR) + "/docs/notes-settings.md");
  ASSERT_TRUE(in) << "docs/notes-settings.md";
  std::string line;
  bool quoted = false;
  int checked = 0;
  while (std::getline(in, line)) {
    // Any line that starts with three backquotes switches the state. Only an opening fence marked
    // text turns quoting on; the bare closing fence, or a fence for another language, turns it
    // off. The fence itself is never looked up.
    if (line.rfind("```", 0) == 0) {
      quoted = line == "```text";
      continue;
    }
    if (!quoted) continue;
    SCOPED_TRACE(line);
    EXPECT_NE(find_line(have, line), -1);
    ++checked;
  }
  // Guards against passing on nothing: without quoted lines the loop would check none and still
  // succeed. The count is exact, so adding or removing a quoted line in the notes means changing
  // it here too.
  EXPECT_EQ(checked, 6);
}

}  // namespace
