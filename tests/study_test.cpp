// Studies end to end: repeat= in a run block, first run= in the program
// block, Runs.csv and Lags.csv, Summary.out, and their agreement with the
// report on every run of the example study.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "job.h"
#include "tests/control_file.h"
#include "units/fields.h"
#include "units/record.h"
#include "units/uniform.h"

namespace {

namespace fs = std::filesystem;

const std::string kSeedLine = " Random seed = 42\n";

// A short AR(2) run block: size 60, fit=AR(3).
Lines short_block(const Settings& changes = {}) {
  Settings s = {{"size", "size=60"}, {"fit", "fit=AR(3)"}};
  s.insert(s.end(), changes.begin(), changes.end());
  return run_block(s);
}

// The comma-separated rows of a file (no field of these jobs is quoted),
// each as a map from the header's column names.
using Row = std::map<std::string, std::string>;
std::vector<Row> csv_rows(const std::string& text) {
  std::vector<Row> rows;
  std::vector<std::string> names;
  for (const std::string& line : split_lines(text)) {
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, ',')) cells.push_back(cell);
    if (!line.empty() && line.back() == ',') cells.push_back("");
    if (names.empty()) {
      names = cells;
      continue;
    }
    EXPECT_EQ(cells.size(), names.size()) << line;
    Row r;
    for (size_t k = 0; k < names.size() && k < cells.size(); ++k) r[names[k]] = cells[k];
    rows.push_back(r);
  }
  return rows;
}

std::string trimmed(const std::string& s) { return s.substr(s.find_first_not_of(' ')); }

// A value the program holds in single precision, and one it holds in double
// (a^): the shortest text reads back to the value only in its own type.
double num(const Row& r, const std::string& name) { return std::strtof(r.at(name).c_str(), nullptr); }
double dnum(const Row& r, const std::string& name) { return std::strtod(r.at(name).c_str(), nullptr); }
int inum(const Row& r, const std::string& name) { return std::atoi(r.at(name).c_str()); }

// The report's sections of a multi-run job, one per run, without the banner.
std::vector<std::vector<std::string>> run_sections(const std::vector<std::string>& report) {
  std::vector<std::vector<std::string>> runs;
  for (size_t k = 0; k < report.size(); ++k) {
    if (report[k].rfind("               | Run No.", 0) == 0) {
      runs.emplace_back();
      k += 2;  // the rule below the number and the empty record
      continue;
    }
    if (report[k] == "               |==============|") continue;
    if (report[k].rfind(" Version ", 0) == 0) break;
    if (!runs.empty()) runs.back().push_back(report[k]);
  }
  return runs;
}

// The lines of `want`, in order, each found in `section` after the previous one.
void expect_in_order(const std::vector<std::string>& section, const std::vector<std::string>& want) {
  int at = 0;
  for (const std::string& line : want) {
    const int k = find_line(section, line, at);
    EXPECT_NE(k, -1) << "not in the report after line " << at << ":\n" << line;
    if (k >= 0) at = k + 1;
  }
}

// --- repeat= -------------------------------------------------------------

TEST(Repeat, ABlockServesItsRunsAsIfWrittenOncePerRun) {
  struct Case {
    const char* name;
    int runs;
    Lines repeated;   // blocks with repeat=
    Lines written;    // the same runs, one block each
  };
  const Lines a = short_block(), b = short_block({{"dev", "std dev=2.0"}});
  const Case cases[] = {
      {"one block, all runs", 3, short_block({{"repeat", "repeat=3"}}), join({a, a, a})},
      {"more repeats than runs", 2, short_block({{"repeat", "repeat=500"}}), join({a, a})},
      {"blocks with and without", 4,
       join({short_block({{"repeat", "repeat=2"}}), b, short_block({{"repeat", "repeat=1"}})}), join({a, a, b, a})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job rep, wr;
    rep.control(join({program(c.runs), c.repeated}));
    wr.control(join({program(c.runs), c.written}));
    EXPECT_EQ(rep.run(), 0);
    EXPECT_EQ(wr.run(), 0);
    EXPECT_EQ(rep.file("ARfit.out"), wr.file("ARfit.out"));
    EXPECT_EQ(rep.file("Sim.log"), wr.file("Sim.log"));
    EXPECT_EQ(rep.plat.out, wr.plat.out);
  }
}

TEST(Repeat, BlocksCoveringFewerRunsEndAtTheEndOfTheFile) {
  Job job;
  job.control(join({program(4), short_block({{"repeat", "repeat=2"}})}));
  EXPECT_EQ(job.run(), 1);
  const std::string msg = " End of file on quintrel.cnl: the run block of run 3 is incomplete";
  EXPECT_EQ(job.lines("ARfit.out").back(), msg);
  EXPECT_EQ(job.plat.out, kSeedLine + msg + "\n");
  EXPECT_NE(find_line(job.lines("ARfit.out"), "               | Run No.   2  |"), -1);
}

TEST(Repeat, BadCountsStop) {
  struct Case {
    const char* line;
    std::string report;  // after the banner of run 1
    std::string console;
  };
  const Case cases[] = {
      {"repeat=0", " Repeat count 0 out of bounds 1 to 9999999\n", " Repeat count 0 out of bounds 1 to 9999999\n"},
      {"repeat=-3", " Repeat count -3 out of bounds 1 to 9999999\n", " Repeat count -3 out of bounds 1 to 9999999\n"},
      {"repeat=", " Error in reading the repeat count from repeat=\n",
       " Error in reading the repeat count from repeat=\n"},
      {"repeat=12345678", " The number 12345678  > 999999\n Error in reading the repeat count from repeat=12345678\n",
       " Error in reading the repeat count from repeat=12345678\n"},
  };
  const std::string banner =
      "               |==============|\n               | Run No.   1  |\n               |==============|\n\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Job job;
    job.control(join({program(2), short_block({{"repeat", c.line}})}));
    EXPECT_EQ(job.run(), 1);
    EXPECT_EQ(job.file("ARfit.out"), banner + c.report);
    EXPECT_EQ(job.plat.out, kSeedLine + c.console);
  }
}

// --- first run= -------------------------------------------------------------

TEST(FirstRun, NumbersTheRunsAndTheirSeeds) {
  Job job;
  job.control(join({program(2, {"first run=7", "csv"}), short_block({{"repeat", "repeat=8"}})}));
  EXPECT_EQ(job.run(), 0);
  const auto rep = job.lines("ARfit.out");
  EXPECT_NE(find_line(rep, "               | Run No.   7  |"), -1);
  EXPECT_NE(find_line(rep, "               | Run No.   8  |"), -1);
  EXPECT_EQ(find_line(rep, "               | Run No.   1  |"), -1);
  const auto runs = csv_rows(job.file("Runs.csv"));
  ASSERT_EQ(runs.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(inum(runs[k], "run"), 7 + k);
    EXPECT_EQ(runs[k].at("seed"), std::to_string(run_seed(42, 7 + k)));
  }
}

// The record of a run that keeps no lag numbers runs from 1000 on with the
// digits they need, as the banner does.
TEST(FirstRun, NoLagRecordOfRun1234) {
  Job job;
  job.control(join({{"runs=1 *", "threshold=0.000001 *", "seed=42 first run=1234 *", "#"},
                    short_block({{"magnitude", "magnitude=0.1"}, {"lag", "AR lag=1"}, {"size", "size=20"},
                                 {"repeat", "repeat=1234"}})}));
  EXPECT_EQ(job.run(), 0);
  EXPECT_NE(find_line(job.lines("ARfit.out"), "       po = 0  Run = 1234"), -1);
}

// Run 4 of a five-run study, repeated alone as a one-run job of the same
// control file that lists its series and forecasts it, is the same run: the
// same report under its own banner, the same rows.
TEST(FirstRun, RepeatsARunOfAStudyExactly) {
  Job study, alone;
  study.control(join({program(5, {"csv"}), short_block({{"repeat", "repeat=5"}})}));
  alone.control(join({program(1, {"first run=4 data csv", "forecast=fitted"}), short_block({{"repeat", "repeat=5"}})}));
  EXPECT_EQ(study.run(), 0);
  EXPECT_EQ(alone.run(), 0);
  EXPECT_TRUE(alone.exists("AR.data"));
  EXPECT_TRUE(alone.exists("Forecast.out"));

  const auto sections = run_sections(study.lines("ARfit.out"));
  ASSERT_EQ(sections.size(), 5u);
  const auto one = run_sections(alone.lines("ARfit.out"));
  ASSERT_EQ(one.size(), 1u);  // a rerun shows its number
  EXPECT_NE(find_line(alone.lines("ARfit.out"), "               | Run No.   4  |"), -1);
  EXPECT_EQ(sections[3], one[0]);  // series statistics, estimates, roots, residuals

  const auto rows = csv_rows(study.file("Runs.csv"));
  const auto row = csv_rows(alone.file("Runs.csv"));
  ASSERT_EQ(rows.size(), 5u);
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(rows[3], row[0]);
  std::vector<Row> lags4;
  for (const Row& r : csv_rows(study.file("Lags.csv")))
    if (r.at("run") == "4") lags4.push_back(r);
  EXPECT_EQ(lags4, csv_rows(alone.file("Lags.csv")));
}

TEST(FirstRun, BadValuesStop) {
  struct Case {
    const char* line;
    std::string message;
  };
  const Case cases[] = {
      {"first run=0", " First run number 0 < 1\n"},
      {"first run=-5", " First run number -5 < 1\n"},
      {"first run=", " Error in reading the first run number from first run=\n"},
      {"first run", " Error in reading the first run number from first run=\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Job job;
    job.control({"runs=2 *", "threshold=0.05 *", "seed=42 *", std::string(c.line) + " *", "#"});
    EXPECT_EQ(job.run(), 1);
    EXPECT_EQ(job.file("ARfit.out"), c.message);
    EXPECT_EQ(job.plat.out, c.message);
  }
}

// --- csv and summary ----------------------------------------------------------

// Runs that end early still get their row: no fit, and no lag kept.
TEST(StudyFiles, RunsThatEndEarlyHaveTheirRows) {
  Job job;
  job.control(join({{"runs=2 *", "threshold=0.000001 *", "seed=42 *", "csv summary *", "#"},
                    short_block({{"fit", ""}}),
                    short_block({{"magnitude", "magnitude=0.1"}, {"lag", "AR lag=1"}, {"size", "size=20"}})}));
  EXPECT_EQ(job.run(), 0);
  const auto runs = csv_rows(job.file("Runs.csv"));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].at("outcome"), "no fit");
  EXPECT_EQ(runs[1].at("outcome"), "no lag kept");
  EXPECT_NE(find_line(job.lines("ARfit.out"), "       po = 0  Run =   2"), -1);
  EXPECT_EQ(runs[0].at("count"), "");
  EXPECT_EQ(runs[1].at("count"), "0");
  for (const Row& r : runs) {
    EXPECT_EQ(r.at("white_p"), "");
    EXPECT_NE(r.at("mean"), "");
  }
  EXPECT_EQ(job.file("Lags.csv"), "run,lag,true_a,a_hat,se,t\n");
  const auto sum = job.lines("Summary.out");
  EXPECT_EQ(sum.at(0), " Study summary: 2 runs (runs 1 to 2) of a job of 2 runs, seed=42");
}

// An error stop keeps every finished run in the CSV files and finishes
// Summary.out as partial; the exit status stays 1.
TEST(StudyFiles, AStopKeepsTheFinishedRuns) {
  Job job;
  job.control(join({program(3, {"csv summary"}), short_block({{"repeat", "repeat=2"}}),
                    short_block({{"size", "size=0"}})}));
  EXPECT_EQ(job.run(), 1);
  EXPECT_EQ(csv_rows(job.file("Runs.csv")).size(), 2u);
  const auto sum = job.lines("Summary.out");
  ASSERT_GE(sum.size(), 2u);
  EXPECT_EQ(sum[0], " Study summary: 2 runs (runs 1 to 2) of a job of 3 runs, seed=42");
  EXPECT_EQ(sum[1], " Partial: the job stopped in run 3; the runs before it are summarised");
  EXPECT_EQ(job.plat.out, kSeedLine + " Sample size  0 < 1\n");
}

TEST(StudyFiles, SummaryOnlyForJobsOfTwoOrMoreRuns) {
  Job job;
  job.control(join({program(1, {"csv summary"}), short_block()}));
  EXPECT_EQ(job.run(), 0);
  EXPECT_TRUE(job.exists("Runs.csv"));
  EXPECT_FALSE(job.exists("Summary.out"));
}

// A file that cannot be created: a directory of its name is in the way.
// Every output is created before the seed is chosen and the first run
// starts (Summary.out first), so the job stops before its first run; a
// Summary.out created before the refusal states no seed and no run.
TEST(StudyFiles, OpenFailuresStop) {
  struct Case {
    const char* file;
    std::string message;  // on standard output
    bool summary;         // Summary.out was created before the refusal
  };
  const Case cases[] = {
      {"Runs.csv", " **** Error on opening Runs.csv file  21: Runs.csv: Is a directory\n", true},
      {"Lags.csv", " **** Error on opening Lags.csv file  21: Lags.csv: Is a directory\n", true},
      {"Summary.out", " **** Error on opening Summary.out file  21: Summary.out: Is a directory\n", false},
      {"Summary.csv", " **** Error on opening Summary.csv file  21: Summary.csv: Is a directory\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Job job;
    fs::create_directory(job.dir / c.file);
    job.control(join({program(2, {"csv summary"}), short_block({{"repeat", "repeat=2"}})}));
    EXPECT_EQ(job.run(), 1);
    EXPECT_EQ(job.plat.out, c.message);
    EXPECT_EQ(job.plat.err, "Program Completed\nPress Enter to Continue.\n");
    if (c.summary)
      EXPECT_EQ(job.file("Summary.out"),
                " Study summary: 0 runs of a job of 2 runs\n Partial: the job stopped before its first run\n");
  }
}

// --- the example study -----------------------------------------------------

// Every run of the example study: its Runs.csv row and Lags.csv rows,
// rounded as the report rounds them, are the report's records; Summary.out's
// lag table and whiteness line are what the CSV values give.
TEST(StudyFiles, TheExampleStudyAgreesWithTheReport) {
  Job job;
  fs::copy_file(fs::path(QUINTREL_SOURCE_DIR) / "examples" / "study" / "quintrel.cnl", job.dir / "quintrel.cnl");
  ASSERT_EQ(job.run(), 0);
  const auto sections = run_sections(job.lines("ARfit.out"));
  const auto runs = csv_rows(job.file("Runs.csv"));
  const auto lags = csv_rows(job.file("Lags.csv"));
  ASSERT_EQ(sections.size(), 500u);
  ASSERT_EQ(runs.size(), 500u);

  std::map<int, std::vector<Row>> by_run;
  for (const Row& r : lags) by_run[inum(r, "run")].push_back(r);
  for (size_t k = 0; k < runs.size(); ++k) {
    const Row& r = runs[k];
    const int run = static_cast<int>(k) + 1;
    SCOPED_TRACE("run " + std::to_string(run));
    EXPECT_EQ(inum(r, "run"), run);
    EXPECT_EQ(r.at("seed"), std::to_string(run_seed(20070216, run)));
    const auto& s = sections[k];
    if (r.at("outcome") != "fitted") {
      EXPECT_EQ(r.at("outcome"), "no lag kept");
      EXPECT_NE(find_line(s, Line().x(7).a("po = ").i(0, 1).x(2).a("Run = ").i(run, 3)), -1);
      EXPECT_EQ(by_run.count(run), 0u);
      continue;
    }
    const int count = inum(r, "count");
    std::vector<std::string> want = {
        Line().x(17).a("AR(").i(count, 3).a(") parameters / t values"),
        Line().x(6).a("Adjusted R Square = ").f(num(r, "adj_r2"), 5, 3).x(2).a("Std Error of AR Fit = ")
            .g(num(r, "fit_se"), 10, 3)};
    ASSERT_EQ(by_run[run].size(), static_cast<size_t>(count));
    std::string lag_list;
    for (const Row& l : by_run[run]) {
      lag_list += (lag_list.empty() ? "" : " ") + l.at("lag");
      want.push_back(Line().x(2).a("a(").i(inum(l, "lag"), 2).a(") = ").f(num(l, "true_a"), 12, 5).x(2)
                         .a("a^ = ").f(dnum(l, "a_hat"), 12, 5).x(2).a("Std Error(a^) ").f(num(l, "se"), 9, 4)
                         .x(2).a("t= ").f(num(l, "t"), 11, 2));
    }
    EXPECT_EQ(r.at("lags"), lag_list);
    for (const char* p : {"", "resid_"}) {
      const std::string q = p;
      if (q.empty()) want.push_back(Line().x(7).a("Statistics for the AR series"));
      if (!q.empty())
        want.push_back(Line().x(7).a("Whiteness test statistic p-value = ").f(num(r, "white_p"), 7, 3));
      want.push_back(Line().x(7).a(" Mean = ").g(num(r, q + "mean"), 12, 4).x(2).a("Sig = ").g(num(r, q + "sd"), 12, 4));
      Line sk;
      sk.x(7).a(" Skewness = ").g(num(r, q + "skewness"), 12, 3).x(2).a("Kurtosis = ");
      if (q.empty()) {
        sk.g(num(r, "kurtosis"), 14, 2);
      } else {
        sk.f(num(r, "resid_kurtosis"), 12, 2);
      }
      want.push_back(sk);
      want.push_back(Line().x(7).a(" Max =").g(num(r, q + "max"), 17, 5).x(2).a("Min =").g(num(r, q + "min"), 17, 5));
    }
    expect_in_order(s, want);

    // The largest amplitude of the fitted root table.
    const int table = find_line(s, "       Amplitudes & Periods of the Roots of the AR Polynomial");
    ASSERT_NE(table, -1);
    std::string largest;
    double most = -1;
    // After the note on real roots and the rule, up to the next rule.
    for (size_t j = static_cast<size_t>(table) + 3; j < s.size() && s[j].rfind(" =", 0) != 0; ++j)
      for (size_t g = 0; g + 14 <= s[j].size() && s[j].compare(g + 3, 3, " - ") == 0; g += 16)
        if (std::stod(s[j].substr(g + 6, 8)) > most) {
          most = std::stod(s[j].substr(g + 6, 8));
          largest = s[j].substr(g + 6, 8);
        }
    EXPECT_EQ(form_f(num(r, "max_root"), 8, 3), largest);
  }

  // Summary.csv and Summary.out from the CSV values: per lag the share of
  // runs that kept it, the bias, the sd of a^ and the model SE √(mean SE²);
  // the whiteness shares. (tests/study/summary_check.py recomputes every
  // measure and MCSE.)
  int attempts = 0, fitted = 0, rej05 = 0;
  for (const Row& r : runs) {
    if (r.at("outcome") != "no fit") ++attempts;
    if (r.at("outcome") == "fitted") {
      ++fitted;
      if (num(r, "white_p") < 0.05) ++rej05;
    }
  }
  std::map<int, std::vector<const Row*>> per_lag;
  for (const Row& l : lags) per_lag[inum(l, "lag")].push_back(&l);
  const auto sum = job.lines("Summary.out");
  const auto table = csv_rows(job.file("Summary.csv"));
  ASSERT_EQ(table.size(), per_lag.size());
  size_t row_at = 0;
  for (const auto& [lag, rows] : per_lag) {
    SCOPED_TRACE("lag " + std::to_string(lag));
    const double k = static_cast<double>(rows.size());
    const double a = num(*rows[0], "true_a");
    double mean = 0, se2 = 0, ss = 0;
    for (const Row* l : rows) mean += dnum(*l, "a_hat") / k;
    for (const Row* l : rows) {
      se2 += num(*l, "se") * num(*l, "se") / k;
      ss += (dnum(*l, "a_hat") - mean) * (dnum(*l, "a_hat") - mean);
    }
    const double sd = std::sqrt(ss / (k - 1));
    const Row& t = table[row_at++];
    EXPECT_EQ(inum(t, "lag"), lag);
    const auto near = [&](const char* name, double want) {
      EXPECT_NEAR(dnum(t, name), want, 1e-12 * std::abs(want)) << name;
    };
    near("retained", k / attempts);
    near("bias", mean - a);
    near("emp_se", sd);
    near("model_se", std::sqrt(se2));
    near("white_reject_05", static_cast<double>(rej05) / fitted);
    // The row of the first lag table: lag, true a, then "value (MCSE)" pairs.
    std::string row;
    for (const auto& line : sum)
      if (row.empty() && line.rfind(form_i(lag, 5), 0) == 0) row = line;
    std::istringstream in(row);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    // A coverage of 0 by construction (a lag beyond the true order) is one word, "-".
    ASSERT_EQ(w.size(), w.back() == "-" ? 13u : 14u) << row;
    EXPECT_EQ(w[2], trimmed(form_f(k / attempts, 10, 3)));
    EXPECT_EQ(w[4], trimmed(form_f(mean - a, 12, 4)));
    EXPECT_EQ(w[6], trimmed(form_f(sd, 12, 4)));
    EXPECT_EQ(w[8], trimmed(form_f(std::sqrt(se2), 12, 4)));
  }
}

// --- the order-0 model --------------------------------------------------

// AR lag=0 and MA lag=0 are white noise sig·e(t): 100 runs of 200 values
// with sig = 2 have means near 0, standard deviations near 2, no skewness
// nor excess kurtosis, and an AR(5) fit at threshold 0.05 keeps no lag in
// most runs (about 1 − 0.95^5 of them keep one by chance). The seed is
// fixed, so the count is pinned. Both spellings make the same series.
TEST(OrderZero, IsWhiteNoise) {
  std::string table[2];
  const char* lags[2] = {"AR lag=0", "MA lag=0"};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(lags[k]);
    Job job;
    job.control(join({program(100, {"csv"}), short_block({{"repeat", "repeat=100"}, {"size", "size=200"},
                                                           {"lag", lags[k]}, {"fit", "fit=AR(5)"},
                                                           {"dev", "std dev=2.0"}})}));
    ASSERT_EQ(job.run(), 0);
    table[k] = job.file("Runs.csv");
  }
  EXPECT_EQ(table[0], table[1]);
  const auto runs = csv_rows(table[0]);
  ASSERT_EQ(runs.size(), 100u);
  double mean = 0, sd = 0, skew = 0, kurt = 0;
  int none = 0;
  for (const Row& r : runs) {
    mean += num(r, "mean") / 100;
    sd += num(r, "sd") / 100;
    skew += num(r, "skewness") / 100;
    kurt += num(r, "kurtosis") / 100;
    if (r.at("outcome") == "no lag kept") ++none;
  }
  EXPECT_NEAR(mean, 0.0, 0.05);
  EXPECT_NEAR(sd, 2.0, 0.05);
  EXPECT_NEAR(skew, 0.0, 0.05);
  EXPECT_NEAR(kurt, 0.0, 0.1);
  EXPECT_EQ(none, 77);
}

}  // namespace
