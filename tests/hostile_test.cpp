// Hostile and careless control files, run through the whole program: each
// must end with its message and exit status, or read exactly as the
// careful file it stands for.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "job.h"
#include "tests/doc_quotes.h"

namespace {

const std::string kCompletion = "Program Completed\nPress Enter to Continue.\n";
const std::string kSeed = " Random seed = 20261215\n";

std::string lf(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// The careful job: one short run, every line its own setting.
struct Settings {
  std::string runs = "runs=1 *", threshold = "threshold=0.05 *", size = "size=100 *",
              model = "model=gaussian *", lag = "AR lag=2 *", type = "type=none *",
              fit = "fit=AR(2) *", magnitude = "magnitude=0.9 *", frequency = "frequency=0.1 *",
              dev = "std dev=1.0 *";
};
std::string job_text(const Settings& s) {
  return lf({s.runs, s.threshold, "#", s.size, s.model, s.lag, s.type, s.fit, s.magnitude,
             s.frequency, s.dev, "#"});
}
const std::string kCareful = job_text({});

template <class Edit>
std::string careful_with(Edit edit) {
  Settings s;
  edit(s);
  return job_text(s);
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
    s.replace(at, from.size(), to);
  return s;
}

struct Outcome {
  int status;
  std::string out, err, report;
};

// The one place that runs a control file given as bytes.
Outcome run_bytes(const std::string& bytes) {
  Job job;
  {
    std::ofstream f(job.dir / "quintrel.cnl", std::ios::binary);
    f << bytes;
  }
  Outcome o;
  o.status = job.run();
  o.out = job.plat.out;
  o.err = job.plat.err;
  o.report = job.file("ARfit.out");
  return o;
}

struct StopRow {
  const char* why;
  std::string bytes;
  int status;
  std::string out;     // standard output, whole
  std::string err;     // standard error before the completion lines
  std::string report;  // ARfit.out, whole
};

TEST(Hostile, ControlFilesThatStopOrRunNothing) {
  std::string binary;
  for (int c = 0; c < 256; ++c) binary += static_cast<char>(c);
  // The first line of the binary data holds the bytes 0 to 9, without "*".
  const std::string binary_echo = binary.substr(0, 10) + std::string(60, ' ');
  const std::string marker = " Place comment marker * after parameters on quintrel.cnl\n";
  const std::string long_marker_line = "runs=1 " + std::string(9993, 'x') + "*";
  const std::string eof_program = " End of file on quintrel.cnl: the program block is incomplete\n";
  auto size_stop = [](const std::string& report_first) {
    return report_first + " Error in reading sample size\n";
  };

  const StopRow rows[] = {
      {"empty file", "", 1, eof_program, "", eof_program},
      {"binary data", binary, 1, marker + binary_echo + "\n", "", marker + binary_echo + "\n"},
      {"a marker only past column 80 of a 10,000-character line",
       lf({long_marker_line, "threshold=0.05 *", "#"}), 1,
       marker + "runs=1 " + std::string(63, 'x') + "\n", "",
       marker + "runs=1 " + std::string(63, 'x') + "\n"},
      {"NUL byte in the runs value", std::string("runs=1\0 *\nthreshold=0.05 *\n#\n", 29), 1,
       " Error in reading the number of runs from runs=1?\n", " The number 1? is not a number\n",
       " Error in reading the number of runs from runs=1?\n"},
      {"NUL bytes in the size", careful_with([](Settings& s) {
         s.size = std::string("size=1\0\0 *", 10);
       }),
       1, kSeed + " Error in reading sample size\n", "",
       size_stop(" The number 1?? is not a number\n")},
      {"17 lines of 79 characters: over the control buffer",
       lf({"runs=1 *", "threshold=0.05 *", "#"}) +
           lf(std::vector<std::string>(17, std::string(78, 'a') + "*")),
       1, kSeed + " The parameter text of the run block of run 1 exceeds 700 characters\n", "",
       " The parameter text of the run block of run 1 exceeds 700 characters\n"},
      {"a setting only inside a comment", careful_with([](Settings& s) { s.size = "* size=100"; }),
       1, kSeed + " Error in reading sample size\n", " Hint: size= is not in the run block of run 1\n", size_stop("")},
      {"size=2e2", careful_with([](Settings& s) { s.size = "size=2e2 *"; }), 1,
       kSeed + " Error in reading sample size\n", "",
       size_stop(" The number 2e2 is not a number\n")},
      {"size=100.0", careful_with([](Settings& s) { s.size = "size=100.0 *"; }), 1,
       kSeed + " Error in reading sample size\n", "",
       size_stop(" The number 100.0 is not a number\n")},
      {"size=200 and a tab", careful_with([](Settings& s) { s.size = "size=200\t *"; }), 1,
       kSeed + " Error in reading sample size\n", "",
       size_stop(" The number 200? is not a number\n")},
      {"seven bytes 0xFF as the size",
       careful_with([](Settings& s) { s.size = "size=\xff\xff\xff\xff\xff\xff\xff *"; }), 1,
       kSeed + " Error in reading sample size\n", "",
       size_stop(" The number ??????? is not a number\n")},  // no invalid UTF-8 in the report
      {"std dev=2.5e0", careful_with([](Settings& s) { s.dev = "std dev=2.5e0 *"; }), 1,
       kSeed + " Error in reading the innovation standard deviation (std dev=)\n", "",
       " The number 2.5e0 is not a number\n"
       " Error in reading the innovation standard deviation (std dev=)\n"},
      {"magnitude=0.90x", careful_with([](Settings& s) { s.magnitude = "magnitude=0.90x *"; }),
       1, kSeed + " Error in reading root magnitude\n", "",
       " The number 0.90x is not a number\n Error in reading root magnitude\n"},
      {"threshold=1.0e-3", careful_with([](Settings& s) { s.threshold = "threshold=1.0e-3 *"; }),
       1, " t value threshold  0.00000000E+00 out of bounds\n",
       " The number 1.0e-3 is not a number\n",
       " t value threshold  0.00000000E+00 out of bounds\n"},
      // Limits: 7 characters for an integer, 7 digits before a point and 6
      // after it; seed 18 digits.
      {"runs of 8 characters", careful_with([](Settings& s) { s.runs = "runs=12345678 *"; }), 1,
       " Error in reading the number of runs from runs=12345678\n",
       " The number 12345678 threshold=0.05  > 999999\n",
       " Error in reading the number of runs from runs=12345678\n"},
      {"runs=abc", careful_with([](Settings& s) { s.runs = "runs=abc *"; }), 1,
       " Error in reading the number of runs from runs=abc\n", " The number abc is not a number\n",
       " Error in reading the number of runs from runs=abc\n"},
      {"runs= empty", careful_with([](Settings& s) { s.runs = "runs= *"; }), 1,
       " Error in reading the number of runs from runs=\n", " The number threshold=0.05  > 999999\n",
       " Error in reading the number of runs from runs=\n"},
      {"runs of three blanks", careful_with([](Settings& s) { s.runs = "runs=   *"; }), 1,
       " Error in reading the number of runs from runs=\n", "",
       " Error in reading the number of runs from runs=\n"},
      {"runs=-3", careful_with([](Settings& s) { s.runs = "runs=-3 *"; }), 1,
       " Number of runs -3 < 0\n", "", " Number of runs -3 < 0\n"},
      {"a tab in first run=", careful_with([](Settings& s) { s.runs = "runs=1 first run=1\t *"; }), 1,
       " Error in reading the first run number from first run=1?\n",
       " The number 1? is not a number\n",
       " Error in reading the first run number from first run=1?\n"},
      {"runs=0: a job of no runs", careful_with([](Settings& s) { s.runs = "runs=0 *"; }), 0,
       " Elapsed time =      0.25 secs\n", "", ""},
      {"runs of 7 characters: a job of many runs",
       careful_with([](Settings& s) {
         s.runs = "runs=1234567 *";
         s.size = "size=0 *";
       }),
       1, kSeed + " Sample size  0 < 1\n", "",
       "               |==============|\n               | Run No.   1  |\n"
       "               |==============|\n\n Sample size  0 < 1\n"},
      {"size of 7 characters with a sign", careful_with([](Settings& s) { s.size = "size=-1234567 *"; }),
       1, kSeed + " Sample size  -1234567 < 1\n", "", " Sample size  -1234567 < 1\n"},
      {"size of 8 characters", careful_with([](Settings& s) { s.size = "size=-12345678 *"; }), 1,
       kSeed + " Error in reading sample size\n", "",
       size_stop(" The number 12345678 model=gaussian AR lag=2 type=none fit=AR(2) magnitude=0.9 "
                 "frequency=0.1 std dev=1.0  > 999999\n")},
      {"magnitude of 7 integer digits: read, then out of bounds",
       careful_with([](Settings& s) { s.magnitude = "magnitude=1234567.0 *"; }), 1,
       kSeed + "\n  Magnitude of 1st AR root ******* > 1.0\n", "",
       "\n  Magnitude of 1st AR root ******* > 1.0\n"},
      {"magnitude of 8 integer digits",
       careful_with([](Settings& s) { s.magnitude = "magnitude=12345678.0 *"; }), 1,
       kSeed + " Error in reading root magnitude\n", "",
       " The number 12345678.0 frequency=0.1 std dev=1.0  > 9,999,999\n"
       " Error in reading root magnitude\n"},
      {"magnitude of 7 fraction digits",
       careful_with([](Settings& s) { s.magnitude = "magnitude=0.1234567 *"; }), 1,
       kSeed + " Error in reading root magnitude\n", "",
       " The number 1234567 frequency=0.1 std dev=1.0  > 9,999,999\n"
       " Error in reading root magnitude\n"},
      {"magnitude of 9 fraction digits: no message of its own",
       careful_with([](Settings& s) { s.magnitude = "magnitude=0.123456789 *"; }), 1,
       kSeed + " Error in reading root magnitude\n", "", " Error in reading root magnitude\n"},
      {"threshold just past 1", careful_with([](Settings& s) { s.threshold = "threshold=1.000001 *"; }),
       1, " t value threshold  1.00000095 out of bounds\n", "",
       " t value threshold  1.00000095 out of bounds\n"},
      {"AR lag 21", careful_with([](Settings& s) { s.lag = "AR lag=21 *"; }), 1,
       kSeed + "\n  Lag p for AR(p) > 20  21\n", "", "\n  Lag p for AR(p) > 20  21\n"},
      {"fit lag 101", careful_with([](Settings& s) { s.fit = "fit=AR(101) *"; }), 1,
       kSeed + "\n101 > 100. Use a smaller lag value\n", "",
       "\n101 > 100. Use a smaller lag value\n"},
      {"seed of 19 digits",
       careful_with([](Settings& s) { s.runs = "runs=1 seed=1234567890123456789 *"; }), 1,
       " The value of seed= must be a non-negative integer of up to 18 digits followed by a blank\n",
       "",
       " The value of seed= must be a non-negative integer of up to 18 digits followed by a blank\n"},
  };
  for (const StopRow& r : rows) {
    SCOPED_TRACE(r.why);
    Outcome o = run_bytes(r.bytes);
    EXPECT_EQ(o.status, r.status);
    EXPECT_EQ(o.out, r.out);
    EXPECT_EQ(o.err, r.err + kCompletion);
    if (r.status != 0) {
      EXPECT_EQ(o.report, r.report);
    }
  }
}

struct SameRow {
  const char* why;
  std::string bytes;
  std::string careful;  // the file it must read as
  std::string hint = "";  // a hint on standard error before the careful file's
};

TEST(Hostile, CarelessFilesReadAsTheCarefulOne) {
  const SameRow rows[] = {
      {"no newline at the end", kCareful.substr(0, kCareful.size() - 1), kCareful},
      {"CR LF line ends", replace_all(kCareful, "\n", "\r\n"), kCareful},
      {"CR line ends", replace_all(kCareful, "\n", "\r"), kCareful},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + kCareful, kCareful},
      {"a line of 10,000 characters",
       careful_with([](Settings& s) { s.runs = "runs=1 *" + std::string(9992, 'x'); }), kCareful},
      {"a duplicated setting: the first one counts, the other gets a hint",
       careful_with([](Settings& s) { s.size = "size=100 *\nsize=200 *"; }), kCareful,
       " Hint: line 5 of quintrel.cnl holds size=200, which no setting of the run block of run 1 reads\n"},
      {"size=+100", careful_with([](Settings& s) { s.size = "size=+100 *"; }), kCareful},
      {"std dev=1", careful_with([](Settings& s) { s.dev = "std dev=1 *"; }), kCareful},
      {"std dev=1. and one blank", careful_with([](Settings& s) { s.dev = "std dev=1. *"; }),
       kCareful},
      {"std dev=+1.0", careful_with([](Settings& s) { s.dev = "std dev=+1.0 *"; }), kCareful},
  };
  const Outcome careful = run_bytes(kCareful);
  ASSERT_EQ(careful.status, 0);
  ASSERT_EQ(careful.out, kSeed + " Elapsed time =      0.25 secs\n");
  for (const SameRow& r : rows) {
    SCOPED_TRACE(r.why);
    ASSERT_EQ(r.careful, kCareful);
    Outcome o = run_bytes(r.bytes);
    EXPECT_EQ(o.status, careful.status);
    EXPECT_EQ(o.out, careful.out);
    EXPECT_EQ(o.err, r.hint + careful.err);
    EXPECT_EQ(o.report, careful.report);
  }
}

// A control file that is not a regular file, or cannot be opened, is
// refused before anything is created.
TEST(Hostile, ControlFileThatCannotBeRead) {
  namespace fs = std::filesystem;
  struct Row {
    const char* why;
    void (*make)(const fs::path& cnl);
    int status;
    const char* reason;
  };
  const Row rows[] = {
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }, EISDIR, "Is a directory"},
      {"a FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }, kNotRegularFile,
       "Not a regular file"},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       kNotRegularFile, "Not a regular file"},
      {"a symbolic link loop",
       [](const fs::path& p) {
         fs::create_symlink("loop", p);
         fs::create_symlink(p.filename(), p.parent_path() / "loop");
       },
       ELOOP, "Too many levels of symbolic links"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    Job job;
    r.make(job.dir / "quintrel.cnl");
    EXPECT_EQ(job.run(), 1);
    EXPECT_EQ(job.plat.out, " **** Error on opening control file 1  " + std::to_string(r.status) +
                                ": quintrel.cnl: " + r.reason + "\n");
    EXPECT_EQ(job.plat.err, kCompletion);
    EXPECT_FALSE(job.exists("ARfit.out"));
  }
}

// An output that is the control file itself, through a link, is refused
// before it is truncated.
TEST(Hostile, OutputThatIsTheControlFile) {
  namespace fs = std::filesystem;
  struct Row {
    const char* why;
    std::string control;
    const char* output;
    bool hard;
    std::string out;
  };
  const std::string refused = " " + std::to_string(kIsControlFile) + ": ";
  const std::string why = ": Is the control file\n";
  const Row rows[] = {
      {"report, symbolic link", kCareful, "ARfit.out", false,
       " **** Error on opening output file " + refused + "ARfit.out" + why},
      {"report, hard link", kCareful, "ARfit.out", true,
       " **** Error on opening output file " + refused + "ARfit.out" + why},
      {"log", careful_with([](Settings& s) { s.runs = "runs=2 *"; }), "Sim.log", false,
       " **** Error on opening Sim.log file " + refused + "Sim.log" + why},
      {"forecasts", careful_with([](Settings& s) { s.runs = "runs=1 forecast=walk *"; }),
       "Forecast.out", true, " **** Error on opening Forecast.out file " + refused + "Forecast.out" + why},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    Job job;
    {
      std::ofstream f(job.dir / "quintrel.cnl", std::ios::binary);
      f << r.control;
    }
    if (r.hard) {
      fs::create_hard_link(job.dir / "quintrel.cnl", job.dir / r.output);
    } else {
      fs::create_symlink("quintrel.cnl", job.dir / r.output);
    }
    EXPECT_EQ(job.run(), 1);
    EXPECT_EQ(job.plat.out, r.out);
    EXPECT_EQ(job.file("quintrel.cnl"), r.control);
  }
}

// An output whose name is taken by a directory: the record names the file
// and the system's reason.
TEST(Hostile, OutputThatCannotBeCreated) {
  struct Row {
    const char* output;
    std::string control;
    std::string out;
  };
  const Row rows[] = {
      {"ARfit.out", kCareful, " **** Error on opening output file  21: ARfit.out: Is a directory\n"},
      {"Sim.log", careful_with([](Settings& s) { s.runs = "runs=2 *"; }),
       " **** Error on opening Sim.log file  21: Sim.log: Is a directory\n"},
      {"AR.data", careful_with([](Settings& s) { s.runs = "runs=1 data *"; }),
       " **** Error on opening file ar.data  21: AR.data: Is a directory\n"},
      {"Forecast.out", careful_with([](Settings& s) { s.runs = "runs=1 forecast=walk *"; }),
       " **** Error on opening Forecast.out file  21: Forecast.out: Is a directory\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.output);
    Job job;
    {
      std::ofstream f(job.dir / "quintrel.cnl", std::ios::binary);
      f << r.control;
    }
    std::filesystem::create_directory(job.dir / r.output);
    EXPECT_EQ(job.run(), 1);
    EXPECT_EQ(job.plat.out, r.out);
    EXPECT_EQ(job.plat.err, kCompletion);
    // The page on the outputs quotes the report's line.
    if (std::string(r.output) == "ARfit.out")
      EXPECT_TRUE(doc_quotes_line("docs/outputs.md", job.plat.out.substr(0, job.plat.out.find('\n'))));
  }
}

// A stop whose message went to the report only leaves one line on standard
// error that says where to look, numbered as the report numbers the run; a
// stop that wrote to the console adds nothing.
TEST(Hostile, ReportOnlyStopsSayWhereToLook) {
  struct Row {
    const char* why;
    std::string bytes;
    std::string err;          // standard error before the completion lines
    std::string last_record;  // of ARfit.out
  };
  const std::string in_run_1 = " Stopped in run 1: see ARfit.out\n";
  const Row rows[] = {
      {"an unknown innovation law", careful_with([](Settings& s) { s.model = "model=cauchy *"; }),
       in_run_1, " Model control letter is incorrect cauchy              "},
      {"a run-block line without *", careful_with([](Settings& s) { s.frequency = "frequency=0.1"; }),
       in_run_1, "frequency=0.1" + std::string(57, ' ')},
      {"a fit lag above n/2", careful_with([](Settings& s) {
         s.size = "size=10 *";
         s.fit = "fit=AR(6) *";
       }),
       in_run_1, " Error in subroutine far ier =  3"},
      {"a fit with no degrees of freedom", careful_with([](Settings& s) {
         s.size = "size=2 *";
         s.fit = "fit=AR(1) *";
       }),
       in_run_1, " Error in subroutine far ier =  5"},
      {"least-squares detrending with n below 4", careful_with([](Settings& s) {
         s.size = "size=3 *";
         s.fit = "fit=AR(1) *";
         s.dev = "std dev=1.0 *\ndetrend=curve *";
       }),
       in_run_1, " Error in ols  3"},
      // A study without innovations stops at the settings, on the console too
      // (it used to stop in the fit's solver).
      {"a zero series", careful_with([](Settings& s) {
         s.runs = "runs=2 *";
         s.dev = "std dev=0 *";
       }),
       "", " std dev=0 in a job of 2 runs: a series without innovations cannot be fitted (a one-run job lists its "
           "noise-free response instead)"},
      {"the second run of a job from run 7", careful_with([](Settings& s) {
         s.runs = "runs=2 first run=7 *";
         s.dev = "std dev=1.0 repeat=7 *\n#\nsize=10 *\nmodel=gaussian *\nAR lag=2 *\ntype=none *\n"
                 "fit=AR(6) *\nmagnitude=0.9 *\nfrequency=0.1 *\nstd dev=1.0 *";
       }),
       " Stopped in run 8: see ARfit.out\n", " Error in subroutine far ier =  3"},
      {"a message on the console too: no line",
       careful_with([](Settings& s) { s.type = "type=linear *"; }), "",
       " Model switch linear is incorrect"},
      // Control characters of the user's text reach no message.
      {"a tab in the model", careful_with([](Settings& s) { s.model = "model=cau\tchy *"; }),
       in_run_1, " Model control letter is incorrect cau?chy             "},
      {"a control character in the type",
       careful_with([](Settings& s) { s.type = "type=lin\x01" "ear *"; }), "",
       " Model switch lin?ear is incorrect"},
      {"a NUL in the fit lag",
       careful_with([](Settings& s) { s.fit = std::string("fit=AR(\0) *", 11); }), "",
       " Error in reading the lag of the AR fit from fit=AR(?), write it as AR(3)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    Outcome o = run_bytes(r.bytes);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, r.err + kCompletion);
    ASSERT_FALSE(o.report.empty());
    const std::string body = o.report.substr(0, o.report.size() - 1);
    EXPECT_EQ(body.substr(body.rfind('\n') + 1), r.last_record);
  }
}

}  // namespace
