// method= in a run block, end to end: every method fitted to the run's one
// series, each under its title in ARfit.out and Sim.log, a row per run and
// method in Runs.csv (and per retained lag in Lags.csv) with a method
// column, a summary group per method, and the refusals of a bad list.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "control/quintrel.h"
#include "job.h"
#include "tests/message_unit.h"
#include "synthesis/polycof.h"
#include "control/runspec.h"
#include "reports/results.h"
#include "tests/test_platform.h"
#include "units/memory_sink.h"
#include "tests/control_file.h"

namespace {

Lines methods_block(const std::string& methods, int repeat = 1) {
  Settings s = {{"size", "size=80"}, {"fit", "fit=AR(3)"}};
  if (!methods.empty()) s.push_back({"method", "method=" + methods});
  if (repeat > 1) s.push_back({"repeat", "repeat=" + std::to_string(repeat)});
  return run_block(s);
}

int count_of(const std::string& text, const std::string& what) {
  int k = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++k;
  return k;
}

// The last comma-separated field of a line.
std::string last_field(const std::string& line) { return line.substr(line.rfind(',') + 1); }

TEST(Methods, EachMethodOfEachRunInTurn) {
  Job job;
  job.control(join({program(3, {"csv summary"}), methods_block("yw-t,ols-full,burg-bic,mle-aic", 3)}));
  ASSERT_EQ(job.run(), 0);
  const std::string report = job.file("ARfit.out");
  const std::string log = job.file("Sim.log");
  for (const char* m : {"yw-t", "ols-full", "burg-bic", "mle-aic"}) {
    SCOPED_TRACE(m);
    EXPECT_EQ(count_of(report, std::string("       Method ") + m + "\n"), 3);
    EXPECT_EQ(count_of(log, std::string("       Method ") + m + "\n"), 3);
  }
  const std::vector<std::string> runs = job.lines("Runs.csv");
  ASSERT_EQ(runs.size(), 1u + 3 * 4);
  EXPECT_EQ(last_field(runs[0]), "method");
  const char* order[] = {"yw-t", "ols-full", "burg-bic", "mle-aic"};
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(last_field(runs[1 + k]), order[k % 4]);
    EXPECT_EQ(runs[1 + k].substr(0, 2), std::to_string(1 + k / 4) + ",");
  }
  const std::vector<std::string> lags = job.lines("Lags.csv");
  EXPECT_EQ(lags[0], "run,lag,true_a,a_hat,se,t,method");
  // ols-full keeps lags 1 … 3 in every run.
  int ols = 0;
  for (const std::string& l : lags) ols += last_field(l) == "ols-full";
  EXPECT_EQ(ols, 9);
  const std::string summary = job.file("Summary.out");
  EXPECT_EQ(count_of(summary, " Condition 1: 3 runs"), 4);
  EXPECT_NE(summary.find(" Study summary: 3 runs"), std::string::npos);
  EXPECT_NE(summary.find(" Method mle-aic\n"), std::string::npos);
  EXPECT_NE(job.lines("Summary.csv")[0].find(",white_mean_p,method,under_fit,under_fit_mcse,over_fit,"
                                             "over_fit_mcse,pairs,bias_diff,"),
            std::string::npos);
  EXPECT_NE(summary.find(" Paired with yw-t on the same series"), std::string::npos);
}

TEST(Methods, YwTAloneIsTheBuiltInFitUnderItsTitle) {
  // The same series and fit: the sections after the title are those of a
  // block without method=, and the study files differ by the method column.
  Job plain, listed;
  plain.control(join({program(2, {"csv"}), methods_block("", 2)}));
  listed.control(join({program(2, {"csv"}), methods_block("yw-t", 2)}));
  ASSERT_EQ(plain.run(), 0);
  ASSERT_EQ(listed.run(), 0);
  std::string report = listed.file("ARfit.out");
  const std::string title = "\n       Method yw-t\n";
  for (std::size_t at; (at = report.find(title)) != std::string::npos;) report.erase(at, title.size());
  std::string expect = plain.file("ARfit.out");
  // The control file's echo differs by the method= line.
  EXPECT_EQ(report.substr(report.find("Run No.")), expect.substr(expect.find("Run No.")));
  const std::vector<std::string> a = plain.lines("Runs.csv"), b = listed.lines("Runs.csv");
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 1; k < a.size(); ++k) EXPECT_EQ(b[k], a[k] + ",yw-t");
}

TEST(Methods, ABlockWithoutMethodInAMethodsJobIsYwT) {
  Job job;
  job.control(join({program(2, {"csv"}), methods_block("ols-t,yw-t"), methods_block("")}));
  ASSERT_EQ(job.run(), 0);
  const std::vector<std::string> runs = job.lines("Runs.csv");
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(last_field(runs[1]), "ols-t");
  EXPECT_EQ(last_field(runs[2]), "yw-t");
  EXPECT_EQ(last_field(runs[3]), "yw-t");
}

TEST(Methods, BadListsStopNamingTheMethods) {
  const std::string names =
      "yw-t,yw-full,yw-aic,yw-aicc,yw-bic,yw-hqc,ols-t,ols-full,ols-aic,ols-aicc,ols-bic,ols-hqc,"
      "burg-full,burg-aic,burg-aicc,burg-bic,burg-hqc,mle-full,mle-aic,mle-aicc,mle-bic,mle-hqc";
  struct Case { const char* list; std::string message; };
  const Case cases[] = {
      {"burg-t", " Unknown method burg-t in method=: the methods are " + names},
      {"yw-t,mle-t", " Unknown method mle-t in method=: the methods are " + names},
      {"lasso-bic", " Unknown method lasso-bic in method=: the methods are " + names},
      {"yw-t,", " Unknown method  in method=: the methods are " + names},
      {"ols-t,ols-t", " Method ols-t is listed twice in method="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    Job job;
    job.control(join({program(1), methods_block(c.list)}));
    EXPECT_NE(job.run(), 0);
    EXPECT_NE(job.file("ARfit.out").find(c.message + "\n"), std::string::npos) << job.file("ARfit.out");
  }
}

// The estimation stage of one run (fit lag 2) on the series x(1 … n):
// its record and the report it wrote.
std::pair<RunRecord, std::string> estimate_series(const std::vector<float>& x,
                                                  std::span<const ArMethod> methods) {
  Job job;
  Io io(job.plat);
  MemorySink report;
  io.u3.attach(report, "ARfit.out", false);
  RunSpec rs;
  rs.run = 1;
  rs.n = static_cast<int>(x.size());
  rs.p = 2;
  rs.rmag = 0.9f;
  rs.rfreq = 0.1f;
  rs.sig = 1;
  rs.fitlag = 2;
  rs.pthresh = 0.05f;
  rs.nstart = 50;
  rs.nburn = 100;
  rs.ntotal = rs.p + 51 + rs.n + rs.nburn;
  Work w;
  allocate(io, rs, w);
  MessageUnit u;
  layout(rs.p, rs.rmag, rs.rfreq, w.mag, w.freq, w.root, w.a, u);
  std::copy(x.begin(), x.end(), w.x.begin());
  Levels lv;
  Fit fit;
  RunRecord rec;
  estimate(io, rs, w, lv, fit, rec, methods);
  io.u3.flush();
  return {rec, report.take()};
}

TEST(Methods, AFailedFitIsAnOutcomeNotAStop) {
  // A constant series (no run block can draw one: std dev=0 is refused in
  // a study) through the estimation stage: every method fails in turn,
  // yw-t too (in a method list its failure is an outcome; only the built-in
  // fit of a job without method= stops), and the run goes on.
  const ArMethod methods[] = {{ArEstimator::yw, ArRule::t}, {ArEstimator::ols, ArRule::full},
                              {ArEstimator::burg, ArRule::bic}, {ArEstimator::mle, ArRule::full}};
  const auto [rec, text] = estimate_series(std::vector<float>(40, 2.5f), methods);
  ASSERT_EQ(rec.more.size(), 3u);
  for (const RunRecord* r : {&rec, &rec.more[0], &rec.more[1], &rec.more[2]}) {
    SCOPED_TRACE(r->method);
    EXPECT_EQ(r->outcome, FitOutcome::kFailed);
  }
  for (const char* m : {"yw-t", "ols-full", "burg-bic", "mle-full"})
    EXPECT_NE(text.find(std::string("       Method ") + m +
                        " could not fit: the equations are not positive definite\n"),
              std::string::npos)
        << text;
}

TEST(Methods, ALikelihoodThatDoesNotConvergeIsAFailedFit) {
  // A straight line: its likelihood has no maximum inside the stationary
  // models, and its lagged values, centred, are all the same column. yw-t
  // fits it; mle-full and burg-full fail, each with its own message.
  std::vector<float> line(40);
  for (int t = 0; t < 40; ++t) line[t] = static_cast<float>(t);
  const ArMethod methods[] = {{ArEstimator::yw, ArRule::t}, {ArEstimator::mle, ArRule::full},
                              {ArEstimator::burg, ArRule::full}};
  const auto [rec, text] = estimate_series(line, methods);
  ASSERT_EQ(rec.more.size(), 2u);
  EXPECT_EQ(rec.outcome, FitOutcome::kFitted);
  EXPECT_EQ(rec.more[0].outcome, FitOutcome::kFailed);
  EXPECT_EQ(rec.more[1].outcome, FitOutcome::kFailed);
  EXPECT_NE(text.find("       Method mle-full could not fit: the likelihood maximisation did not converge\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("       Method burg-full could not fit: the equations are not positive definite\n"),
            std::string::npos);
}

// A fit lag that leaves too few observations for the lag regression (n =
// 20, fit lag 10: m − np − 1 < 1 over t = k+1 … n) fails ols, burg-full and
// mle-full in every run of a real job, while yw-t and burg-bic fit: each
// failure is the outcome "failed" of its method's row, a count in the
// summary, "-" in the paired comparison, no NaN anywhere, and the study
// ends as usual.
TEST(Methods, FailedFitsOfAJobAreOutcomesAndCounts) {
  Job job;
  job.control(join({program(6, {"csv summary"}),
                    run_block({{"size", "size=20"}, {"fit", "fit=AR(10)"},
                               {"method", "method=yw-t,ols-full,burg-full,mle-full,ols-bic,burg-bic"},
                               {"repeat", "repeat=6"}})}));
  ASSERT_EQ(job.run(), 0) << job.file("ARfit.out");
  const std::vector<std::string> runs = job.lines("Runs.csv");
  ASSERT_EQ(runs.size(), 1u + 6 * 6);
  std::map<std::string, int> failed;
  for (std::size_t k = 1; k < runs.size(); ++k) failed[last_field(runs[k])] += runs[k].find(",failed,") != std::string::npos;
  for (const char* m : {"ols-full", "burg-full", "mle-full", "ols-bic"}) EXPECT_EQ(failed[m], 6) << m;
  for (const char* m : {"yw-t", "burg-bic"}) EXPECT_EQ(failed[m], 0) << m;
  const std::string summary = job.file("Summary.out");
  EXPECT_EQ(count_of(summary, "   no fit       0   failed       6"), 4);
  EXPECT_NE(summary.find("    1  ols-full     0                -                -                -                -\n"),
            std::string::npos)
      << summary;
  for (const char* f : {"ARfit.out", "Sim.log", "Runs.csv", "Lags.csv", "Summary.out", "Summary.csv"}) {
    std::string text = job.file(f);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(text.find("nan"), std::string::npos) << f;
    EXPECT_EQ(text.find("inf"), std::string::npos) << f;
  }
  EXPECT_EQ(count_of(job.file("ARfit.out"), "Method ols-bic could not fit: the equations are not positive definite\n"), 6);
}

// --jobs and first run= with method=: the workers' outputs are the serial
// job's byte for byte, and the runs of first run= are those runs of the
// whole study, every method's row alike.
TEST(Methods, WorkersAndFirstRunGiveTheSameMethodRows) {
  const Lines block = run_block({{"size", "size=40,70"}, {"method", "method=ols-t,yw-t,burg-aic,mle-bic"}, {"repeat", "repeat=4"}});
  for (const char* words : {"csv summary", "csv summary brief"}) {
    SCOPED_TRACE(words);
    Job serial, parallel;
    serial.control(join({program(8, {words}), block}));
    parallel.control(join({program(8, {words}), block}));
    ASSERT_EQ(serial.run(), 0);
    Options opt;
    opt.jobs = 3;
    ASSERT_EQ(quintrel(parallel.plat, opt), 0);
    for (const char* f : {"ARfit.out", "Sim.log", "Runs.csv", "Lags.csv", "Summary.out", "Summary.csv"}) {
      EXPECT_EQ(parallel.exists(f), serial.exists(f)) << f;
      EXPECT_EQ(parallel.file(f), serial.file(f)) << f;
    }
    EXPECT_EQ(parallel.plat.out, serial.plat.out);
  }
  Job whole, tail;
  whole.control(join({program(8, {"csv"}), block}));
  tail.control(join({program(3, {"first run=6 csv"}), block}));
  ASSERT_EQ(whole.run(), 0);
  ASSERT_EQ(tail.run(), 0);
  for (const char* f : {"Runs.csv", "Lags.csv"}) {
    SCOPED_TRACE(f);
    const std::vector<std::string> all = whole.lines(f), part = tail.lines(f);
    std::vector<std::string> want = {all[0]};
    for (std::size_t k = 1; k < all.size(); ++k)
      if (std::stoi(all[k]) >= 6) want.push_back(all[k]);
    EXPECT_EQ(part, want);
    if (f == std::string("Runs.csv")) EXPECT_EQ(want.size(), 1u + 3 * 4);  // runs 6 … 8, four methods
    else EXPECT_GT(want.size(), 1u + 3 * 4);
  }
}

// The excerpt of docs/estimators.md (the code block after "Excerpt of
// `Summary.out`:", indented 8 columns) is, line for line, part of the
// example study's expected Summary.out.
TEST(Methods, DocsExcerptIsTheExampleOutput) {
  namespace fs = std::filesystem;
  const fs::path root(QUINTREL_SOURCE_DIR);
  auto read = [](const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  };
  std::istringstream doc(read(root / "docs" / "estimators.md"));
  std::string line, excerpt;
  bool in = false;
  while (std::getline(doc, line)) {
    if (line == "Excerpt of `Summary.out`:") {
      in = true;
      continue;
    }
    if (!in || (line.empty() && excerpt.empty())) continue;
    if (line.rfind("        ", 0) != 0) break;
    excerpt += line.substr(8) + "\n";
  }
  ASSERT_FALSE(excerpt.empty());
  std::string summary;
  std::istringstream out(read(root / "tests" / "expected" / "methods" / "Summary.out"));
  while (std::getline(out, line)) summary += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
  EXPECT_NE(("\n" + summary).find("\n" + excerpt), std::string::npos) << excerpt;
}

}  // namespace
