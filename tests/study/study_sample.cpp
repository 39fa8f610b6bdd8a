// Writes sample study files for the check with Python's csv module:
// Runs.csv and Lags.csv from the hand-made records of the CSV tests, and
// Expected.csv, the same cells with every number as its exact value in
// hexadecimal ("f:" a float, "d:" a double, "i:" an integer, "t:" a text,
// empty for an empty field), into the directory given.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "reports/csv.h"
#include "reports/runrecord_testing.h"

namespace {

using namespace study_testing;

// tag + value by appending: GCC 12 warns (-Wrestrict, a false positive)
// about a literal concatenated with a temporary string.
std::string tagged(const char* tag, const std::string& v) {
  std::string s = tag;
  s += v;
  return s;
}

std::string hexf(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%a", v);
  return buf;
}

// The expected cells of a Runs.csv row, in the header's order.
std::vector<std::string> expected_run(const RunRecord& r) {
  std::vector<std::string> c;
  auto i = [&c](long long v) { c.push_back(tagged("i:", std::to_string(v))); };
  auto f = [&c](bool has, float v) { c.push_back(has ? tagged("f:", hexf(v)) : ""); };
  auto d = [&c](bool has, double v) { c.push_back(has ? tagged("d:", hexf(v)) : ""); };
  auto t = [&c](const std::string& v) { c.push_back(v.empty() ? "" : tagged("t:", v)); };
  const bool fitted = r.outcome == FitOutcome::kFitted;
  i(r.run);
  c.push_back(tagged("i:", std::to_string(r.seed)));
  i(r.n);
  t(innov_text(r.innov));
  i(r.p);
  i(r.q);
  t(r.trend == 't' ? "curve" : r.trend == 's' ? "stochastic" : "none");
  i(r.fitlag);
  for (float v : {r.rmag, r.rfreq, r.sig}) f(true, v);
  t(r.detrend == 'd' ? "curve" : "none");
  i(r.ndiff);
  for (float v : {r.icept, r.slope, r.quad, r.pthresh}) f(true, v);
  t(outcome_text(r.outcome));
  if (r.outcome == FitOutcome::kNoFit) {
    c.push_back("");
  } else {
    i(r.count);
  }
  std::string lags;
  for (const LagRecord& l : r.lags) {
    if (!lags.empty()) lags += ' ';
    lags += std::to_string(l.lag);
  }
  t(fitted ? lags : "");
  f(fitted, r.adjr2);
  f(fitted, r.s);
  auto moments = [&](const SeriesStats& m) {
    f(m.present, m.mean);
    f(m.shape(), m.sd);
    f(m.shape(), m.skew);
    f(m.shape(), m.kurt);
    f(m.present, m.max);
    f(m.present, m.min);
  };
  moments(r.series);
  if (fitted) {
    i(r.resid_m);
  } else {
    c.push_back("");
  }
  moments(fitted ? r.resid : SeriesStats{});
  f(fitted, r.qstat);
  if (fitted) {
    i(r.df);
  } else {
    c.push_back("");
  }
  f(fitted, r.pval);
  const TrendRecord& tf = r.trend_fit;
  f(tf.present, tf.adjr2);
  f(tf.present, tf.s);
  f(tf.present, tf.icept);
  for (int j = 0; j < 2; ++j) {
    d(tf.present, tf.b[j]);
    f(tf.present, tf.se[j]);
    f(tf.present, tf.t[j]);
  }
  f(r.has_dmean, r.dmean);
  f(fitted && r.maxroot == r.maxroot, r.maxroot);
  return c;
}

std::string join(const std::vector<std::string>& cells) {
  std::string s;
  for (size_t k = 0; k < cells.size(); ++k) s += (k ? "," : "") + cells[k];
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: study_sample DIRECTORY\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  std::ofstream runs(dir + "/Runs.csv"), lags(dir + "/Lags.csv"), want(dir + "/Expected.csv");
  runs << runs_header() << '\n';
  lags << lags_header() << '\n';
  for (const RunRecord& r : {fitted(1), no_lag(2), no_fit(3), ma_fitted(4)}) {
    runs << runs_row(r) << '\n';
    want << join(expected_run(r)) << '\n';
    for (const std::string& row : lags_rows(r)) lags << row << '\n';
  }
  for (const RunRecord& r : {fitted(1), ma_fitted(4)})
    for (const LagRecord& l : r.lags)
      want << join({tagged("i:", std::to_string(r.run)), tagged("i:", std::to_string(l.lag)),
                    tagged("f:", hexf(l.truth)),
                    tagged("d:", hexf(l.ahat)), tagged("f:", hexf(l.se)), tagged("f:", hexf(l.t))})
           << '\n';
  return runs && lags && want ? 0 : 1;
}
