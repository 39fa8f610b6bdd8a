// RunRecord: every value of one finished run that the study files need, at
// full precision: the rows of Runs.csv and Lags.csv and the accumulators of
// Summary.out are all made from it, so a tool that reads the two CSV files
// can rebuild the summary.
//
// Precision follows the program: a value the program holds in single
// precision is a float here (the settings, the statistics, the standard
// errors, t), a double where it is double (the fitted coefficients a^ and
// the trend slopes b^). Nothing is rounded to the report's field widths.
//
// Where each field is filled (the run procedure, in the order of a run):
// - run, seed, n … quad, pthresh, truth: runrecord() below, once the
//   synthesis has laid out the model: the RunSpec that runspec() has read
//   and checked (pthresh the job's or its block's), the seed run_seed(job seed, run)
//   that the synthesis reseeds the generator with (units/uniform.h), and
//   the coefficient array w.a.
// - series: stat() on x(1 … n) after detrending or differencing, before the
//   AR fit (the "Statistics for the … series" of the report).
// - trend: the least-squares trend fit of detrend(), when detrend = 'd':
//   adjr2, s and the intercept from ols(), b^ = b[j] (double), SE and t as
//   the report computes them.
// - dmean: the mean first difference of the synthesis (Levels::dmean), set
//   when ndiff > 0 (the report prints it as "Drift Estimate" for a
//   stochastic trend).
// - outcome, count, adjr2, s: far(); outcome is kNoFit when fitlag <= 0,
//   kNoLagKept when far returns count = 0 (adjr2 and s are then not kept:
//   they belong to lags that failed), kFitted otherwise.
// - lags: for j = 0 … count−1 from far(): lag L[j], true a = w.a[L[j]−1]
//   (the simulated model's coefficient, 0 beyond its order; an MA run
//   holds its MA coefficients there, as the report's "a(j)" column does),
//   a^ = −phi[j] (double), se[j] and t = −(float)phi[j]/se[j] as the
//   report prints them.
// - maxroot: the largest amplitude of the fitted model's root table (out());
//   NaN when the root search did not converge.
// - resid, resid_m: stat() on the residuals e(L(count) + 1 … n) and their
//   number m; pval, q, df: port() on them standardised (Q its statistic,
//   df = K = portlags(m, 0.4)).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "units/run.h"
#include "units/settings.h"

// The fit's outcome of a run.
enum class FitOutcome {
  kNoFit,      // fitlag <= 0: no AR fit was asked for
  kNoLagKept,  // the fit dropped every lag ("No lag is significant …")
  kFitted,     // at least one lag retained
  kFailed,     // a method of method= could not fit (a singular system, an
               // optimiser that did not converge)
};

// Text of an outcome in the study files: "no fit", "no lag kept", "fitted",
// "failed".
const char* outcome_text(FitOutcome o);

// Moments of a series as stat() returns them. sd < 0 (stat's −1) marks a
// series without variance: skew and kurt are then not defined.
struct SeriesStats {
  bool present = false;   // stat() was applied (false: the run ended before)
  float mean = 0, sd = 0, skew = 0, kurt = 0, max = 0, min = 0;
  bool shape() const { return present && sd > 0; }
};

// One retained lag of the fit.
struct LagRecord {
  int lag = 0;        // lag number L(j), >= 1
  float truth = 0;    // the report's a(L(j)): simulated coefficient, generator sign
  double ahat = 0;    // a^ = −φ(j), generator sign (double, as fitted)
  float se = 0;       // standard error of a^
  float t = 0;        // a^/SE as the report computes it: −(float)φ(j)/SE
};

// Least-squares trend fit (detrend = 'd').
struct TrendRecord {
  bool present = false;
  float adjr2 = 0, s = 0, icept = 0;
  double b[2] = {0, 0};   // slopes of x1 (linear) and x2 (quadratic)
  float se[2] = {0, 0};
  float t[2] = {0, 0};
};

// The run's settings are its RunSpec, held whole (units/run.h): the run's
// number and condition, n … quad, the threshold it was fitted with (the
// job's, or its block's) and the derived lengths; they are what groups runs
// in the summary.
struct RunRecord : RunSpec {
  std::uint64_t seed = 0;    // the seed of the run's random numbers

  // The simulated model's coefficients a(1 … order), generator sign
  // (w.a after the layout of the synthesis): the summary's true a of a
  // true lag that no run retained.
  std::vector<float> truth;

  // Results.
  SeriesStats series;
  TrendRecord trend_fit;
  bool has_dmean = false;
  float dmean = 0;
  FitOutcome outcome = FitOutcome::kNoFit;
  int count = 0;             // retained lags (0 unless fitted)
  float adjr2 = 0, s = 0;    // of the fit (only when fitted)
  std::vector<LagRecord> lags;  // count entries, ascending lags
  float maxroot = 0;         // largest fitted root amplitude (only when fitted)
  SeriesStats resid;         // of the residuals (only when fitted)
  int resid_m = 0;           // number of residuals
  float pval = 0, qstat = 0; // whiteness p-value and statistic (only when fitted)
  int df = 0;                // its degrees of freedom K

  // In a job whose run blocks use method=: the method of these results
  // (yw-t for a block without method=), and in the run's first record the
  // records of its other methods, in the order listed. Empty otherwise.
  std::string method;
  std::vector<RunRecord> more;
};

// A record of run rs with the seed of its random numbers: run, seed, the
// settings from rs and the true coefficients a(1 … order) from a (the
// run's coefficient array after the layout, generator sign). The results
// are left for the stages of the run to fill.
RunRecord runrecord(const RunSpec& rs, std::uint64_t seed, std::span<const float> a);

// Key of the run settings: two runs belong to the same summary group when
// their keys are equal. Every settings field (kSettingColumns of
// units/settings.h) enters with its exact value, so only identical settings
// match. (The label of the innovation law, innov_text, is in
// units/settings.h.)
std::string settings_key(const RunRecord& r);

// The retained lags of a run, ascending, separated by blanks ("1 2 5"; ""
// for none): the lags field of Runs.csv and a lag set of the summary.
std::string lag_set(const RunRecord& r);

// The true lags of the simulated model for the summary: lags 1 … p of an
// AR model or of white noise (p = 0: none). False for an MA model, whose
// AR representation has no finite set of lags.
bool true_lags_known(const RunRecord& r);

// Fills r.truth, the simulated model's coefficients a(1 … m) (generator
// sign, a = −φ), laid out again from the run's settings: the study files
// keep only the estimates of the lags kept.
void lay_truth(RunRecord& r);
