// Writes sample study files for the checks with Python's csv module.
//   study_sample DIR: Runs.csv and Lags.csv from the hand-made records of
//     the CSV tests, and Expected.csv, the same cells with every number as
//     its exact value in hexadecimal ("f:" a float, "d:" a double, "i:" an
//     integer, "t:" a text, empty for an empty field), into DIR.
//   study_sample --study DIR: Runs.csv, Lags.csv and Summary.csv of a
//     generated study of several conditions (random estimates, a fixed
//     seed): an AR(2) model, an MA(1) model, a condition without a fit,
//     white noise whose runs mostly keep no lag, a lag kept by one run only,
//     a condition of one run, and white noise whose runs all keep no lag.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "study/csv.h"
#include "tests/runrecord_testing.h"
#include "study/summary.h"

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
  i(r.condition);
  return c;
}

std::string join(const std::vector<std::string>& cells) {
  std::string s;
  for (size_t k = 0; k < cells.size(); ++k) s += (k ? "," : "") + cells[k];
  return s;
}

// One condition of the generated study.
struct Condition {
  int runs;
  int n;                       // sample size: tells the conditions apart by their settings
  int p, q, fitlag;
  std::vector<float> truth;    // a(1 … order)
  double keep_true, keep_other;  // chance that a run keeps a true lag, another lag
  double no_lag;               // chance that a run keeps no lag at all
  int lone_lag;                // a lag that only the first run keeps (0: none)
};

// A generated run of condition c: lags kept at random, a^ about the true a
// (0 beyond the order), standard errors about 0.05, a uniform p-value.
RunRecord generated(const Condition& c, int condition, int run, bool first, std::mt19937_64& gen) {
  std::uniform_real_distribution<double> u(0, 1);
  std::normal_distribution<double> z(0, 1);
  RunRecord r = ar2_settings(run);
  r.condition = condition;
  r.n = c.n;
  r.p = c.p;
  r.q = c.q;
  r.fitlag = c.fitlag;
  r.truth = c.truth;
  if (c.fitlag <= 0) return r;  // no fit
  if (u(gen) < c.no_lag) {
    r.outcome = FitOutcome::kNoLagKept;
    return r;
  }
  for (int lag = 1; lag <= c.fitlag; ++lag) {
    const bool true_lag = c.q == 0 && lag <= c.p;
    const bool keep = (first && lag == c.lone_lag) || (lag != c.lone_lag && u(gen) < (true_lag ? c.keep_true : c.keep_other));
    if (!keep) continue;
    const float a = lag <= static_cast<int>(c.truth.size()) ? c.truth[static_cast<size_t>(lag) - 1] : 0.0f;
    const float se = static_cast<float>(0.05 * (1 + 0.2 * z(gen)));
    const double ahat = (c.q == 0 ? a : 0.3) + 0.06 * z(gen);
    r.lags.push_back({lag, a, ahat, se, static_cast<float>(ahat) / se});
  }
  if (r.lags.empty()) {
    r.outcome = FitOutcome::kNoLagKept;
    return r;
  }
  r.outcome = FitOutcome::kFitted;
  r.count = static_cast<int>(r.lags.size());
  r.pval = static_cast<float>(u(gen));
  r.resid = stats(0.0f, 1.0f, 0.0f, 0.0f, 3.0f, -3.0f);
  return r;
}

int write_study(const std::string& dir) {
  const Condition conditions[] = {
      {400, 200, 2, 0, 6, {-1.4562305f, 0.81f}, 0.95, 0.03, 0.01, 0},
      {150, 150, 0, 1, 4, {0.5f}, 0, 0.6, 0.05, 0},
      {50, 120, 1, 0, 0, {0.7f}, 0, 0, 0, 0},
      {100, 100, 0, 0, 5, {}, 0, 0.02, 0, 0},
      {30, 80, 1, 0, 6, {-0.6f}, 0.9, 0.0, 0.1, 5},
      {1, 60, 2, 0, 3, {-1.2f, 0.4f}, 1, 0.5, 0, 0},
      {20, 40, 0, 0, 3, {}, 0, 0, 0, 0},
  };
  std::mt19937_64 gen(20070216);
  std::ofstream runs(dir + "/Runs.csv"), lags(dir + "/Lags.csv"), table(dir + "/Summary.csv");
  runs << runs_header() << '\n';
  lags << lags_header() << '\n';
  Summary sum;
  int run = 0;
  for (size_t k = 0; k < std::size(conditions); ++k)
    for (int j = 0; j < conditions[k].runs; ++j) {
      const RunRecord r = generated(conditions[k], static_cast<int>(k) + 1, ++run, j == 0, gen);
      runs << runs_row(r) << '\n';
      for (const std::string& row : lags_rows(r)) lags << row << '\n';
      summary_add(sum, r);
    }
  table << summary_header() << '\n';
  for (const ConditionMeasures& c : measures(sum))
    for (const std::string& row : summary_rows(c)) table << row << '\n';
  return runs && lags && table ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--study") == 0) return write_study(argv[2]);
  if (argc != 2) {
    std::fputs("usage: study_sample DIRECTORY | study_sample --study DIRECTORY\n", stderr);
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
