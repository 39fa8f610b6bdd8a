// Studies of many conditions end to end: lists in run blocks, the run
// numbering through blocks and conditions, reruns and splits of a study by
// first run= and runs=, a threshold per block, --check, brief and the
// progress line.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "control/check.h"
#include "control/quintrel.h"
#include "job.h"
#include "tests/control_file.h"

namespace {

// The rows of a CSV file without quoted fields, header first.
std::vector<std::string> rows_of(const std::string& text) { return split_lines(text); }

std::string field(const std::string& header, const std::string& row, const std::string& name) {
  std::vector<std::string> names, cells;
  std::string cell;
  std::stringstream h(header), r(row);
  while (std::getline(h, cell, ',')) names.push_back(cell);
  while (std::getline(r, cell, ',')) cells.push_back(cell);
  if (!row.empty() && row.back() == ',') cells.push_back("");
  for (size_t k = 0; k < names.size(); ++k)
    if (names[k] == name) return k < cells.size() ? cells[k] : "";
  ADD_FAILURE() << "no column " << name;
  return "";
}

// Lags.csv rows of run k (the header left out).
std::vector<std::string> lag_rows(const std::string& text, int run) {
  std::vector<std::string> out;
  const std::string prefix = std::to_string(run) + ",";
  for (const std::string& l : split_lines(text))
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// A study of four blocks of different settings: a repeated block, a grid
// of 2 × 2 conditions of 2 runs each, a single run of an MA model and a
// block with its own threshold: 3 + 8 + 1 + 4 = 16 runs.
Lines study_blocks(int runs, const Lines& extra) {
  return join({program(runs, extra),
               run_block({{"size", "size=40"}, {"lag", "AR lag=1"}, {"fit", "fit=AR(3)"}, {"repeat", "repeat=3"}}),
               run_block({{"size", "size=50,70"}, {"magnitude", "magnitude=0.5,0.9"}, {"repeat", "repeat=2"}}),
               run_block({{"size", "size=45"}, {"lag", "MA lag=1"}}),
               run_block({{"size", "size=60"}, {"fit", "fit=AR(2)"}, {"threshold", "threshold=0.2"},
                          {"repeat", "repeat=4"}})});
}
constexpr int kStudyRuns = 16;

TEST(Grid, RunKOfAnyJobIsRunKOfTheStudy) {
  Job whole;
  whole.control(study_blocks(kStudyRuns, {"csv"}));
  ASSERT_EQ(whole.run(), 0) << whole.plat.out;
  const auto runs = rows_of(whole.file("Runs.csv"));
  ASSERT_EQ(runs.size(), kStudyRuns + 1u);
  const std::string lags = whole.file("Lags.csv");
  // Both ends of every block and of every condition of the grid.
  for (int k : {1, 3, 4, 5, 6, 7, 10, 11, 12, 13, 16}) {
    SCOPED_TRACE("run " + std::to_string(k));
    Job alone;
    alone.control(study_blocks(1, {"csv first run=" + std::to_string(k)}));
    ASSERT_EQ(alone.run(), 0) << alone.plat.out;
    const auto row = rows_of(alone.file("Runs.csv"));
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[1], runs[static_cast<size_t>(k)]);
    EXPECT_EQ(lag_rows(alone.file("Lags.csv"), k), lag_rows(lags, k));
  }
}

TEST(Grid, AStudySplitAtOddPlacesMakesTheSameRuns) {
  Job whole;
  whole.control(study_blocks(kStudyRuns, {"csv"}));
  ASSERT_EQ(whole.run(), 0);
  // Parts that begin inside a repeated block, inside a grid condition and
  // on the single run.
  struct Part {
    int first, runs;
  } parts[] = {{1, 2}, {3, 5}, {8, 4}, {12, 5}};
  std::string runs = rows_of(whole.file("Runs.csv"))[0] + "\n", lags = "run,lag,true_a,a_hat,se,t\n";
  for (const Part& p : parts) {
    Job part;
    part.control(study_blocks(p.runs, {"csv first run=" + std::to_string(p.first)}));
    ASSERT_EQ(part.run(), 0) << part.plat.out;
    const std::string r = part.file("Runs.csv"), l = part.file("Lags.csv");
    runs += r.substr(r.find('\n') + 1);
    lags += l.substr(l.find('\n') + 1);
  }
  EXPECT_EQ(runs, whole.file("Runs.csv"));
  EXPECT_EQ(lags, whole.file("Lags.csv"));
}

TEST(Grid, ConditionsInTableOrderFirstSlowest) {
  Job job;
  job.control(study_blocks(kStudyRuns, {"csv"}));
  ASSERT_EQ(job.run(), 0);
  const auto rows = rows_of(job.file("Runs.csv"));
  struct Want {
    int run;
    const char* n;
    const char* magnitude;
    const char* threshold;
    const char* condition;
  } want[] = {
      {1, "40", "0.9", "0.05", "1"},  {3, "40", "0.9", "0.05", "1"},  {4, "50", "0.5", "0.05", "2"},
      {5, "50", "0.5", "0.05", "2"},  {6, "50", "0.9", "0.05", "3"},  {8, "70", "0.5", "0.05", "4"},
      {11, "70", "0.9", "0.05", "5"}, {12, "45", "0.9", "0.05", "6"}, {13, "60", "0.9", "0.2", "7"},
      {16, "60", "0.9", "0.2", "7"},
  };
  for (const Want& w : want) {
    SCOPED_TRACE("run " + std::to_string(w.run));
    const std::string& row = rows[static_cast<size_t>(w.run)];
    EXPECT_EQ(field(rows[0], row, "run"), std::to_string(w.run));
    EXPECT_EQ(field(rows[0], row, "n"), w.n);
    EXPECT_EQ(field(rows[0], row, "magnitude"), w.magnitude);
    EXPECT_EQ(field(rows[0], row, "threshold"), w.threshold);
    EXPECT_EQ(field(rows[0], row, "condition"), w.condition);
  }
  // The block's own threshold is the one its fit uses and reports.
  EXPECT_NE(find_line(job.lines("ARfit.out"), "  Lag for AR fit =      2  AR fit p-value threshold 0.2000"), -1);
}

TEST(Grid, ListsOfEveryKind) {
  Job job;
  job.control(join({program(8, {"csv"}),
                    run_block({{"model", "model=gaussian,uniform"},
                               {"fit", "fit=AR(2,3)"},
                               {"detrend", "detrend=none,first"}})}));
  ASSERT_EQ(job.run(), 0) << job.plat.out;
  const auto rows = rows_of(job.file("Runs.csv"));
  ASSERT_EQ(rows.size(), 9u);
  const char* want[][3] = {{"gaussian", "2", "0"}, {"gaussian", "2", "1"}, {"gaussian", "3", "0"},
                           {"gaussian", "3", "1"}, {"uniform", "2", "0"},  {"uniform", "2", "1"},
                           {"uniform", "3", "0"},  {"uniform", "3", "1"}};
  for (size_t k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(field(rows[0], rows[k + 1], "innovations"), want[k][0]);
    EXPECT_EQ(field(rows[0], rows[k + 1], "fit_lag"), want[k][1]);
    EXPECT_EQ(field(rows[0], rows[k + 1], "differencing"), want[k][2]);
    EXPECT_EQ(field(rows[0], rows[k + 1], "condition"), std::to_string(k + 1));
  }
}

// Each value of a list meets the reader and the bounds of a single value;
// the message names it.
TEST(Grid, RefusedListsAndValues) {
  struct Case {
    const char* why;
    Settings changes;
    int runs;
    std::string message;
  } cases[] = {
      {"an empty value", {{"size", "size=50,,70"}}, 2,
       " The list of size= in the run block of run 1 has an empty value\n"},
      {"a trailing comma", {{"magnitude", "magnitude=0.5,"}}, 2,
       " The list of magnitude= in the run block of run 1 has an empty value\n"},
      {"a value that cannot be read", {{"size", "size=50,5x"}}, 2,
       " Error in reading the value 5x of the list size=50,5x\n"},
      {"a real in exponent form", {{"dev", "std dev=1.0,2.5e0"}}, 2,
       " Error in reading the value 2.5e0 of the list std dev=1.0,2.5e0\n"},
      {"a value out of bounds, in its own run", {{"frequency", "frequency=0.1,0.7"}}, 2,
       "\n  Frequency of 1st root   0.700 > 0.5\n"},
      {"too many conditions",
       {{"size", "size=10,11,12,13,14,15,16,17,18,19"},
        {"magnitude", "magnitude=.1,.2,.3,.4,.5,.6,.7,.8,.9,.95"},
        {"frequency", "frequency=.1,.2,.3,.4,.5,.11,.12,.13,.14,.15"},
        {"dev", "std dev=1.,2.,3.,4.,5.,6.,7.,8.,9.,10."},
        {"slope", "slope=1.,2.,3.,4.,5.,6.,7.,8.,9.,10.,11."}},
       2, " The lists of the run block of run 1 make more than 100000 conditions\n"},
      {"a repeat count with a comma", {{"repeat", "repeat=10,20"}}, 2,
       " Error in reading the repeat count from repeat=10,20\n"},
      {"a list of trends", {{"type", "type=none,curve"}}, 2,
       " The trend type= takes one value, not the list type=none,curve (in the run block of run 1)\n"},
      {"first run= in a run block", {{"first", "first run=3"}}, 2,
       " first run= belongs in the program block, not in the run block of run 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Job job;
    job.control(join({program(c.runs), run_block(c.changes)}));
    EXPECT_EQ(job.run(), 1);
    const std::string out = job.plat.out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
}

TEST(Grid, ThresholdOfARunBlock) {
  struct Case {
    const char* line;
    std::string message;  // empty: accepted
  } cases[] = {
      {"threshold=0.2", ""},
      {"Threshold=1.0", ""},
      {"threshold=0.0", " t value threshold  0.00000000E+00 out of bounds\n"},
      {"threshold=1.5", " t value threshold  1.50000000 out of bounds\n"},
      {"threshold=x", " t value threshold  0.00000000E+00 out of bounds\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Job job;
    job.control(join({program(2, {"csv"}), run_block({{"threshold", c.line}, {"repeat", "repeat=2"}})}));
    const int status = job.run();
    if (c.message.empty()) {
      EXPECT_EQ(status, 0);
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_NE(job.plat.out.find(c.message), std::string::npos) << job.plat.out;
    }
  }
}

// --- --check ----------------------------------------------------------------

TEST(Check, OneLineForAWholeGoodFile) {
  Job job;
  job.control(study_blocks(kStudyRuns, {"csv summary"}));
  EXPECT_EQ(check(job.plat), 0);
  EXPECT_EQ(job.plat.out, " Checked quintrel.cnl: 16 runs in 7 conditions\n");
  EXPECT_EQ(job.plat.err, "");
  EXPECT_FALSE(job.exists("ARfit.out"));
  EXPECT_FALSE(job.exists("Runs.csv"));
}

// A bad last block is found before any run, with the message the job
// would stop with and the run it would stop in.
TEST(Check, FindsTheFirstStopAndItsRun) {
  struct Case {
    const char* why;
    Lines file;
    std::string out;
  } cases[] = {
      {"a fit lag above n/2 in the last block",
       join({program(5001), run_block({{"size", "size=200"}, {"repeat", "repeat=5000"}}),
             run_block({{"size", "size=50"}, {"fit", "fit=AR(30)"}})}),
       " p in AR(p)  30 > n/2  25 n =  50\n Error in subroutine far ier =  3\n The job would stop in run 5001\n"},
      {"a file that ends before the last run", join({program(3), run_block({{"repeat", "repeat=2"}})}),
       " End of file on quintrel.cnl: the run block of run 3 is incomplete\n The job would stop in run 3\n"},
      {"a bad value of a grid", join({program(4), run_block({{"magnitude", "magnitude=0.5,0.0"}, {"repeat", "repeat=2"}})}),
       "\n  Max magnitude of the root   0.000 <= 0\n The job would stop in run 3\n"},
      {"a bad program block", join({{"runs=2 *", "#"}, run_block()}),
       " The string threshold= is not in the program block\n The job would stop before its first run\n"},
      {"no degrees of freedom", join({program(1), run_block({{"size", "size=2"}, {"fit", "fit=AR(1)"}})}),
       " p in AR(p)  1 leaves no degrees of freedom: n - p - 1 = 0 n =  2\n Error in subroutine far ier =  5\n"
       " The job would stop in run 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Job job;
    job.control(c.file);
    EXPECT_EQ(check(job.plat), 1);
    EXPECT_EQ(job.plat.out, c.out);
    EXPECT_FALSE(job.exists("ARfit.out"));
  }
}

TEST(Check, AMillionRunGridIsCheckedByItsConditions) {
  Job job;
  job.control(join({program(1000000, {"brief csv"}),
                    run_block({{"size", "size=50,100,200,500,1000"}, {"magnitude", "magnitude=0.5,0.9,0.97"},
                               {"repeat", "repeat=66666"}}),
                    run_block({{"lag", "AR lag=0"}, {"repeat", "repeat=10"}})}));
  EXPECT_EQ(check(job.plat), 0);
  EXPECT_EQ(job.plat.out, " Checked quintrel.cnl: 1000000 runs in 16 conditions\n");
}

// --- brief ------------------------------------------------------------------

TEST(Brief, TheStudyFilesAreThoseOfTheFullJob) {
  Job full, brief;
  full.control(study_blocks(kStudyRuns, {"csv summary"}));
  brief.control(study_blocks(kStudyRuns, {"csv summary brief"}));
  ASSERT_EQ(full.run(), 0);
  ASSERT_EQ(brief.run(), 0);
  for (const char* name : {"Runs.csv", "Lags.csv", "Summary.out"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(brief.file(name), full.file(name));
  }
  EXPECT_FALSE(brief.exists("Sim.log"));
  const auto report = brief.lines("ARfit.out");
  ASSERT_EQ(report.size(), 3u);  // the closing block alone
  EXPECT_EQ(report[0], " Version  2-16-2007");
  EXPECT_EQ(brief.plat.out, full.plat.out);
}

TEST(Brief, AStopKeepsItsMessageInTheReport) {
  Job job;
  job.control(join({program(3, {"csv brief"}), run_block({{"repeat", "repeat=2"}}),
                    run_block({{"size", "size=10"}, {"fit", "fit=AR(6)"}})}));
  EXPECT_EQ(job.run(), 1);
  EXPECT_EQ(job.file("ARfit.out"), " p in AR(p)  6 > n/2  5 n =  10\n Error in subroutine far ier =  3\n");
  EXPECT_EQ(split_lines(job.file("Runs.csv")).size(), 3u);
}

TEST(Brief, WithoutTheStudyFilesItStops) {
  const std::string message =
      " The word brief needs csv or summary in the program block: without them the results of the runs would "
      "be lost\n";
  for (const char* words : {"brief", "brief summary"}) {
    SCOPED_TRACE(words);
    Job job;
    job.control(join({program(1, {words}), run_block()}));
    EXPECT_EQ(job.run(), 1);
    EXPECT_EQ(job.plat.out, message);
    EXPECT_EQ(job.file("ARfit.out"), message);
  }
}

// --- progress ---------------------------------------------------------------

class TerminalPlatform : public TestPlatform {
 public:
  using TestPlatform::TestPlatform;
  bool terminal(int fd) override { return fd == 2; }
  double wall_seconds() override { return clock += 0.5; }
  double clock = 0;
};

TEST(Progress, ALineOnATerminalOnlyClearedAtTheEnd) {
  Job plain;
  plain.control(join({program(3, {"csv"}), run_block({{"size", "size=30"}, {"repeat", "repeat=3"}})}));
  ASSERT_EQ(plain.run(), 0);
  EXPECT_EQ(plain.plat.err, "Program Completed\nPress Enter to Continue.\n");

  TerminalPlatform tty(plain.dir);
  EXPECT_EQ(quintrel(tty), 0);
  EXPECT_NE(tty.err.find("\r 1 of 3 runs"), std::string::npos) << tty.err;
  EXPECT_NE(tty.err.find("\r 3 of 3 runs"), std::string::npos) << tty.err;
  EXPECT_NE(tty.err.find(" left\x1b[K"), std::string::npos) << tty.err;
  EXPECT_NE(tty.err.find("\r\x1b[KProgram Completed\n"), std::string::npos) << tty.err;
  // The files are those of the job without a terminal.
  EXPECT_EQ(tty.out, plain.plat.out);
}

}  // namespace

// --- --jobs -----------------------------------------------------------------

namespace {

// Every file of a job's directory.
std::map<std::string, std::string> files_of(const Job& job) {
  std::map<std::string, std::string> all;
  for (const auto& e : std::filesystem::directory_iterator(job.dir))
    if (e.is_regular_file()) all[e.path().filename().string()] = job.file(e.path().filename().string());
  return all;
}

// A run that stops the job (a fit of 6 lags to 10 values) after 150 short
// runs: enough of them that the threads make runs into chunks used again.
// `words` go to the program block, `setting` (method=) to the short runs'.
Lines late_stop(const char* words, const std::string& setting = "") {
  Settings s = {{"size", "size=30"}, {"repeat", "repeat=150"}};
  if (!setting.empty()) s.push_back({"method", setting});
  return join({program(160, {words}), run_block(s), run_block({{"size", "size=10"}, {"fit", "fit=AR(6)"}}),
               run_block({{"repeat", "repeat=9"}})});
}

}  // namespace

// Workers give the serial job's outputs byte for byte, also when a run or
// the control file stops the job part-way, with two threads (the driver
// makes runs too) and with three.
TEST(Jobs, WorkersWriteWhatOneProcessWrites) {
  struct Case {
    const char* why;
    Lines file;
  } cases[] = {
      {"a run that stops the job after chunks are used again", late_stop("csv summary")},
      {"the same in a brief job", late_stop("csv summary brief")},
      {"the same with method=", late_stop("csv summary", "method=yw-t,burg-bic")},
      {"a file that ends after chunks are used again",
       join({program(200, {"csv summary"}), run_block({{"size", "size=30"}, {"repeat", "repeat=170"}})})},
      {"a study of blocks and a grid", study_blocks(kStudyRuns, {"csv summary"})},
      {"a brief study", study_blocks(kStudyRuns, {"csv summary brief"})},
      {"a run that stops the job",
       join({program(20, {"csv summary"}), run_block({{"size", "size=30,40"}, {"repeat", "repeat=5"}}),
             run_block({{"size", "size=10"}, {"fit", "fit=AR(6)"}}), run_block({{"repeat", "repeat=9"}})})},
      {"a file that ends before the last run",
       join({program(30, {"csv summary"}), run_block({{"size", "size=30"}, {"repeat", "repeat=21"}})})},
      {"a list value out of bounds in a later block",
       join({program(12, {"csv"}), run_block({{"size", "size=30"}, {"repeat", "repeat=9"}}),
             run_block({{"magnitude", "magnitude=0.5,1.5"}, {"repeat", "repeat=2"}})})},
      {"a job without seed=",
       join({{"runs=9 *", "threshold=0.05 *", "csv *", "#"}, run_block({{"size", "size=30"}, {"repeat", "repeat=9"}})})},
  };
  for (const Case& c : cases) {
    for (int threads : {2, 3}) {
      SCOPED_TRACE(std::string(c.why) + ", --jobs " + std::to_string(threads));
      Job serial, parallel;
      serial.control(c.file);
      parallel.control(c.file);
      Options opt;
      opt.jobs = threads;
      const int want = serial.run();
      EXPECT_EQ(quintrel(parallel.plat, opt), want);
      EXPECT_EQ(files_of(parallel), files_of(serial));
      EXPECT_EQ(parallel.plat.out, serial.plat.out);
      EXPECT_EQ(parallel.plat.err, serial.plat.err);
    }
  }
}

// An interrupt with workers leaves what it leaves in one process: the runs
// up to it, its record and the partial summary.
TEST(Jobs, AnInterruptLeavesWhatOneProcessLeaves) {
  const Lines study = study_blocks(kStudyRuns, {"csv summary"});
  const Lines longer = join({program(200, {"csv summary"}), run_block({{"size", "size=30"}, {"repeat", "repeat=200"}})});
  for (auto [file, after] : {std::pair{&study, 1}, {&study, 5}, {&study, 9}, {&longer, 130}}) {
    SCOPED_TRACE("after run " + std::to_string(after));
    Job serial, parallel;
    for (Job* j : {&serial, &parallel}) {
      j->control(*file);
      j->plat.interrupt_signal = 15;
      j->plat.interrupt_after = after;
    }
    EXPECT_EQ(serial.run(), 143);
    Options opt;
    opt.jobs = 2;
    EXPECT_EQ(quintrel(parallel.plat, opt), 143);
    EXPECT_EQ(files_of(parallel), files_of(serial));
    EXPECT_EQ(parallel.plat.out, serial.plat.out);
    EXPECT_EQ(parallel.plat.err, serial.plat.err);
  }
}
