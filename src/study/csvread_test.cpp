// Round trip of Runs.csv: a row read back gives every field of the record
// it was written from, and written again gives the same bytes.
#include "study/csvread.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "study/csv.h"
#include "tests/runrecord_testing.h"

namespace {

using namespace study_testing;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Equal bit for bit; a value that is not finite (written as an empty field)
// reads back as NaN.
void same(float want, float got, const char* what) {
  if (!std::isfinite(want)) {
    EXPECT_TRUE(std::isnan(got)) << what << ": " << got;
  } else {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(want), std::bit_cast<std::uint32_t>(got)) << what << ": " << got;
  }
}
void same(double want, double got, const char* what) {
  if (!std::isfinite(want)) {
    EXPECT_TRUE(std::isnan(got)) << what << ": " << got;
  } else {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(want), std::bit_cast<std::uint64_t>(got)) << what << ": " << got;
  }
}

// A series' moments; skewness and kurtosis exist only with variance.
void same(const SeriesStats& want, const SeriesStats& got, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(want.present, got.present);
  if (!want.present) return;
  same(want.mean, got.mean, "mean");
  same(want.max, got.max, "max");
  same(want.min, got.min, "min");
  EXPECT_EQ(want.shape(), got.shape());
  if (!want.shape()) return;
  same(want.sd, got.sd, "sd");
  same(want.skew, got.skew, "skew");
  same(want.kurt, got.kurt, "kurt");
}

void same_settings(const RunRecord& want, const RunRecord& got) {
  for (const SettingColumn& c : kSettingColumns) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(same_setting(want, got, c)) << setting_text(want, c) << " / " << setting_text(got, c);
  }
}

// Every field a row holds: everything but the true coefficients and the
// lags (from Lags.csv), and the fit's results only for the outcome that has
// them.
void same_record(const RunRecord& want, const RunRecord& got) {
  EXPECT_EQ(want.run, got.run);
  EXPECT_EQ(want.method, got.method);
  EXPECT_EQ(want.seed, got.seed);
  EXPECT_EQ(want.condition, got.condition);
  same_settings(want, got);
  EXPECT_EQ(want.outcome, got.outcome);
  same(want.series, got.series, "series");
  EXPECT_EQ(want.has_dmean, got.has_dmean);
  if (want.has_dmean) same(want.dmean, got.dmean, "dmean");
  const TrendRecord &wt = want.trend_fit, &gt = got.trend_fit;
  EXPECT_EQ(wt.present, gt.present);
  if (wt.present) {
    same(wt.adjr2, gt.adjr2, "trend adjr2");
    same(wt.s, gt.s, "trend s");
    same(wt.icept, gt.icept, "trend icept");
    for (int j = 0; j < 2; ++j) {
      same(wt.b[j], gt.b[j], "b");
      same(wt.se[j], gt.se[j], "b se");
      same(wt.t[j], gt.t[j], "b t");
    }
  }
  if (want.outcome != FitOutcome::kFitted) return;
  EXPECT_EQ(want.count, got.count);
  ASSERT_EQ(want.lags.size(), got.lags.size());
  for (std::size_t k = 0; k < want.lags.size(); ++k) {
    EXPECT_EQ(want.lags[k].lag, got.lags[k].lag);
    same(want.lags[k].truth, got.lags[k].truth, "lag truth");
    same(want.lags[k].ahat, got.lags[k].ahat, "lag a^");
    same(want.lags[k].se, got.lags[k].se, "lag se");
    same(want.lags[k].t, got.lags[k].t, "lag t");
  }
  same(want.adjr2, got.adjr2, "adjr2");
  same(want.s, got.s, "s");
  same(want.maxroot, got.maxroot, "maxroot");
  same(want.resid, got.resid, "resid");
  EXPECT_EQ(want.resid_m, got.resid_m);
  same(want.qstat, got.qstat, "qstat");
  EXPECT_EQ(want.df, got.df);
  same(want.pval, got.pval, "pval");
}

RunRecord with_innov(RunRecord r, char innov) {
  r.innov = innov;
  return r;
}

// A run that ended before its statistics: no series, no fit.
RunRecord stopped(int run) {
  RunRecord r = ar2_settings(run);
  r.outcome = FitOutcome::kNoFit;
  return r;
}

// A trend fit of a constant series: R² and the t values not defined.
RunRecord trend_undefined(int run) {
  RunRecord r = fitted(run);
  r.trend_fit.adjr2 = kNaN;
  r.trend_fit.t[0] = kInf;
  r.trend_fit.t[1] = -kInf;
  r.adjr2 = kNaN;
  r.resid.skew = kNaN;
  return r;
}

// White noise without magnitude= and frequency=, fitted.
RunRecord white_noise(int run) {
  RunRecord r = no_lag(run);
  r.p = 0;
  r.rmag = 0;
  r.rfreq = 0;
  r.truth.clear();
  r.condition = 3;
  return r;
}

// White noise with a magnitude and a frequency given, that kept a lag.
RunRecord white_noise_given(int run) {
  RunRecord r = ma_fitted(run);
  r.q = 0;
  r.innov = 'u';
  r.maxroot = 0.25f;
  r.condition = 4;
  return r;
}

// A method's row of a run of a job with method=: the row and its lags end
// with the method's name.
RunRecord with_method(RunRecord r, const char* method) {
  r.method = method;
  return r;
}

// A method of method= whose fit failed (a singular system, an optimiser
// that did not converge): the series' statistics, no fit.
RunRecord failed(int run) {
  RunRecord r = no_lag(run);
  r.outcome = FitOutcome::kFailed;
  return r;
}

TEST(RunsCsvRoundTrip, EveryOutcomeReadsBackAndWritesTheSameBytes) {
  const struct Case {
    const char* name;
    RunRecord r;
  } cases[] = {
      {"fitted, curve trend fitted", fitted(7)},
      {"no lag kept", no_lag(2)},
      {"no fit, stochastic trend differenced, no variance", no_fit(3)},
      {"a run that stopped before its statistics", stopped(4)},
      {"a trend fit with undefined statistics", trend_undefined(5)},
      {"MA, root search not converged", ma_fitted(6)},
      {"white noise without magnitude and frequency", white_noise(8)},
      {"white noise with them", white_noise_given(9)},
      {"gaussian", with_innov(no_lag(10), 'g')},
      {"double tailed exponential", with_innov(no_lag(11), 'd')},
      {"exponential", with_innov(no_lag(12), 'e')},
      {"uniform", with_innov(no_lag(13), 'u')},
      {"log normal", with_innov(no_lag(14), 'l')},
      {"method=, fitted", with_method(fitted(15), "yw-t")},
      {"method=, no lag kept", with_method(no_lag(15), "burg-bic")},
      {"method=, a fit that failed", with_method(failed(15), "mle-aicc")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string row = runs_row(c.r);
    RunRecord back;
    ASSERT_TRUE(read_runs_row(row, back)) << row;
    // The lags come back from Lags.csv, as the merge reads them.
    const std::vector<std::string> lags = lags_rows(c.r);
    for (const std::string& l : lags) {
      int run = 0;
      LagRecord lag;
      std::string method;
      ASSERT_TRUE(read_lags_row(l, run, lag, &method)) << l;
      EXPECT_EQ(run, c.r.run);
      EXPECT_EQ(method, c.r.method);
      back.lags.push_back(lag);
    }
    same_record(c.r, back);
    EXPECT_EQ(runs_row(back), row);
    EXPECT_EQ(lags_rows(back), lags);
  }
}

TEST(RunsCsvRoundTrip, RowsThatAreNotRunsAreRefused) {
  const std::string good = runs_row(fitted(1));
  const struct Case {
    const char* name;
    std::string row;
  } cases[] = {
      {"a column short", good.substr(0, good.rfind(','))},
      {"a column more", good + ",1"},
      {"an unknown innovation law", [&] {
         std::string r = good;
         r.replace(r.find("gaussian"), 8, "gauss");
         return r;
       }()},
      {"an unknown outcome", [&] {
         std::string r = good;
         r.replace(r.find(",fitted,"), 8, ",fit,");
         return r;
       }()},
      {"a letter in a number", "x" + good.substr(1)},
      {"a method column that names no method", good + ",Yw-t"},
      {"an empty method column", good + ","},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunRecord r;
    EXPECT_FALSE(read_runs_row(c.row, r)) << c.row;
  }
}

}  // namespace
