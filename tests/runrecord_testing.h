// Hand-made RunRecords for the tests of the study files: one of each fit
// outcome, with values chosen to be awkward as text (tenths that are not
// exact in binary, a subnormal, the largest float, a double that needs 17
// digits, −0).
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "reports/runrecord.h"

namespace study_testing {

// Settings of an AR(2) run as the example block of docs/control-file.md
// (examples/ar2) gives them.
inline RunRecord ar2_settings(int run) {
  RunRecord r;
  r.run = run;
  r.seed = 0xfedcba9876543210ULL + static_cast<std::uint64_t>(run);
  r.n = 200;
  r.innov = 'g';
  r.p = 2;
  r.trend = 'n';
  r.fitlag = 6;
  r.rmag = 0.9f;
  r.rfreq = 0.1f;
  r.sig = 1.0f;
  r.pthresh = 0.05f;
  r.truth = {-1.4562305f, 0.81f};
  return r;
}

inline SeriesStats stats(float mean, float sd, float skew, float kurt, float max, float min) {
  SeriesStats s;
  s.present = true;
  s.mean = mean;
  s.sd = sd;
  s.skew = skew;
  s.kurt = kurt;
  s.max = max;
  s.min = min;
  return s;
}

// A fitted run keeping lags 1 and 2, with a least-squares trend fit.
inline RunRecord fitted(int run) {
  RunRecord r = ar2_settings(run);
  r.trend = 't';
  r.detrend = 'd';
  r.icept = -0.0f;
  r.slope = 2.5f;
  r.quad = 1e-7f;
  r.series = stats(1.17549435e-38f, 2.3456789f, -0.1f, 3.4028235e38f, 7.25f, -6.0000005f);
  r.trend_fit.present = true;
  r.trend_fit.adjr2 = 0.123456789f;
  r.trend_fit.s = 1.1f;
  r.trend_fit.icept = -3.3333333f;
  r.trend_fit.b[0] = 2.4999999999999996;
  r.trend_fit.b[1] = 0.1;
  r.trend_fit.se[0] = 0.0625f;
  r.trend_fit.se[1] = 1.4e-45f;
  r.trend_fit.t[0] = 40.0f;
  r.trend_fit.t[1] = -7.5e12f;
  r.outcome = FitOutcome::kFitted;
  r.count = 2;
  r.adjr2 = 0.7f;
  r.s = 0.98765432f;
  r.lags = {{1, -1.4562305f, -1.4224523456789012, 0.0471f, -30.2f},
            {2, 0.81f, 0.73592, 0.0471f, 15.625f}};
  r.maxroot = 0.89999998f;
  r.resid = stats(-2.5e-9f, 0.99f, 0.0f, -0.25f, 3.0f, -2.75f);
  r.resid_m = 198;
  r.qstat = 5.4321f;
  r.df = 8;
  r.pval = 0.71f;
  return r;
}

// A run whose fit dropped every lag.
inline RunRecord no_lag(int run) {
  RunRecord r = ar2_settings(run);
  r.series = stats(0.5f, 1.0f, 0.25f, -0.5f, 2.0f, -1.0f);
  r.outcome = FitOutcome::kNoLagKept;
  return r;
}

// A run without an AR fit on a differenced stochastic trend whose
// differenced series has no variance (stat's sd of −1).
inline RunRecord no_fit(int run) {
  RunRecord r = ar2_settings(run);
  r.trend = 's';
  r.slope = 0.3f;
  r.ndiff = 1;
  r.fitlag = 0;
  r.sig = 0.0f;
  r.series = stats(0.3f, -1.0f, 0.0f, 0.0f, 0.3f, 0.3f);
  r.has_dmean = true;
  r.dmean = 0.3f;
  r.outcome = FitOutcome::kNoFit;
  return r;
}

// A fitted MA(1) run keeping lags 1 and 3, whose root search did not converge.
inline RunRecord ma_fitted(int run) {
  RunRecord r = ar2_settings(run);
  r.p = 0;
  r.q = 1;
  r.innov = 'd';
  r.rmag = 1.5f;
  r.truth = {-1.5f};
  r.series = stats(0.01f, 1.8f, 0.2f, 1.5f, 6.0f, -5.5f);
  r.outcome = FitOutcome::kFitted;
  r.count = 2;
  r.adjr2 = 0.5f;
  r.s = 1.25f;
  r.lags = {{1, -1.5f, 0.75, 0.05f, 15.0f}, {3, 0.0f, -0.25, 0.05f, -5.0f}};
  r.maxroot = std::numeric_limits<float>::quiet_NaN();
  r.resid = stats(0.0f, 1.2f, 0.1f, 0.2f, 4.0f, -4.0f);
  r.resid_m = 197;
  r.qstat = 12.5f;
  r.df = 8;
  r.pval = 0.13f;
  return r;
}

// An AR(2) run whose true coefficients are exact in binary: a = (−1.5, 0.75).
inline RunRecord ar2_exact(int run) {
  RunRecord r = ar2_settings(run);
  r.truth = {-1.5f, 0.75f};
  return r;
}

// That run fitted, keeping `lags`, with a whiteness p-value and a residual sd.
inline RunRecord ar2_exact_fitted(int run, std::vector<LagRecord> lags, float pval, float resid_sd) {
  RunRecord r = ar2_exact(run);
  r.outcome = FitOutcome::kFitted;
  r.count = static_cast<int>(lags.size());
  r.lags = std::move(lags);
  r.pval = pval;
  r.resid = stats(0.0f, resid_sd, 0.0f, 0.0f, 1.0f, -1.0f);
  return r;
}

}  // namespace study_testing
