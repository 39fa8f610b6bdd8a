// measures: the performance measures of a study per condition and lag, each
// with its Monte Carlo standard error (MCSE), computed from the Summary's
// tallies of the runs' full-precision records. Summary.out, Summary.csv,
// the plots and the report page all show these same values.
//
// Source of the measures and of their MCSEs: T. P. Morris, I. R. White and
// M. J. Crowther, "Using simulation studies to evaluate statistical
// methods", Statistics in Medicine 38 (2019) 2074–2102, Table 6.
//
// With R runs in a condition, k of them keeping lag j, a^ and SE the
// estimates and standard errors of those k runs, a the true coefficient
// (generator sign, 0 beyond the simulated order) and s the standard
// deviation of the k estimates (divisor k − 1):
//   retained            r = k/R                        MCSE √(r(1 − r)/R)
//   bias                mean(a^) − a                   MCSE s/√k
//   emp_se              s                              MCSE √W/(2s)
//   model_se            √(mean SE²)                    MCSE √(V/(4·k·model_se²))
//   rel_error_model_se  100·(model_se/s − 1)           MCSE 100·(model_se/s)·√(V/(4·k·model_se⁴) + W/(4s⁴))
//   coverage            c = share with |a^ − a| ≤ 1.96·SE   MCSE √(c(1 − c)/k)
// V being the sample variance of the k values SE² (divisor k − 1) and W the
// estimated variance of s² from the sample's fourth central moment
// m₄ = Σ(a^ − mean)⁴/k:
//   W = (m₄ − s⁴·(k − 3)/(k − 1))/k   (0 when rounding makes it negative)
// (the variance of the sample variance, e.g. A. Stuart and J. K. Ord,
// Kendall's Advanced Theory of Statistics, vol. 1, chapter 10 on standard
// errors, with the sample's moments for the population's), carried to s by
// the delta method (÷ 2s). It assumes no normal law: a lag kept in few
// runs, whose a^ over all runs are a spike at 0 beside a spread, has an m₄
// far above 3s⁴, and the normal form s/√(2(k − 1)) would understate its
// MCSE several times. With s = 0 the MCSE of s is 0. The coverage is
// decided in double precision from the stored a^ (double), SE and a
// (single). R counts the runs with a fit (fitted or no lag kept),
// which in a condition with a fit are all its runs; a condition without a
// fit (fit=none) has no retained share. Over the F runs of the condition
// with a fit (fitted or no lag kept), a run that dropped the lag counting as
// a^ = 0:
//   bias_all, emp_se_all as above with F for k;
//   coverage_all, the share of the F runs whose a^ ± 1.96·SE holds a; a
//   dropped lag has no interval, only the estimate 0, and so covers only
//   a true a of 0; MCSE as for a share;
//   rmse_all = √MSE, MSE = mean (a^ − a)², MCSE of the MSE
//   √(Σ((a^ − a)² − MSE)² / (F(F − 1))) carried to the root (÷ 2·rmse_all).
// Per condition: exact_lags, the share of the F runs keeping exactly the
// true lags, MCSE as for a share; white_reject_05 and white_reject_10, the
// shares of the fitted runs (those with a whiteness p-value) below 0.05 and
// 0.10, MCSE as for a share; white_mean_p, their mean p-value (no MCSE).
// A measure without the runs it needs (k < 2 for s and every MCSE that
// divides by k − 1, no runs for a share or a mean, model_se or rmse_all of
// 0 for the MCSEs that divide by them, s = 0 for the relative error) is
// not defined: Measure::defined (or has_mcse) is false, and the files show
// an empty field or "-", never NaN.
// A measure that is 0 by construction is no measurement and is not defined
// either (Measure::by_construction tells it apart): the coverage over the
// kept runs of a lag whose true a is 0 when the threshold is at most 0.05
// and no run covered. Such a lag is kept only when its t test rejects,
// |t| above the test's critical value (1.96 at 0.05), so a^ ± 1.96·SE
// never holds 0 (up to t values within 0.0001 of 1.96). For an MA model (truth_known false)
// bias, coverage, exact_lags and the *_all measures are not defined.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "reports/runrecord.h"

struct Summary;

// One figure and its Monte Carlo standard error.
struct Measure {
  bool defined = false;
  double value = 0;
  bool has_mcse = false;   // the measure has an MCSE and it is defined
  double mcse = 0;
  bool by_construction = false;  // not defined because its value is fixed by how the runs are kept
};

// A share part/whole with its MCSE √(r(1 − r)/whole); not defined for no
// runs (whole 0).
Measure share_measure(int part, int whole);

// Measures of one lag in one condition.
struct LagMeasures {
  int lag = 0;
  bool truth_known = true;   // false for an MA model: bias, coverage and the *_all measures are not defined
  bool true_lag = false;     // 1 ≤ lag ≤ p of an AR model
  double true_a = 0;         // a(lag), generator sign (a float's value); 0 beyond the order and for an MA model
  int kept = 0;              // k
  Measure retained, bias, emp_se, model_se, rel_error_model_se, coverage;
  Measure bias_all, emp_se_all, rmse_all, coverage_all;
};

// A retained lag set ("1 2", "" for none) and its share of the F runs with a fit.
struct LagSet {
  std::string lags;
  int runs = 0;
  double share = 0;
};

// Measures of one condition (one group of the Summary).
struct ConditionMeasures {
  const RunRecord* settings = nullptr;  // the condition's first run: its settings and true coefficients
  int condition = 0;
  int runs = 0;                // runs of the condition
  int fitted = 0;              // runs with at least one retained lag
  int nolag = 0, nofit = 0;
  int with_fit = 0;            // F = fitted + nolag: the runs with a fit, R of the retained, lag-set and exact shares
  Measure exact_lags;          // share keeping exactly the true lags; not defined for an MA model
  Measure white_reject_05, white_reject_10, white_mean_p;
  std::vector<std::pair<int, int>> counts;  // retained-lag count → runs with a fit, ascending by count
  std::vector<LagSet> top_sets;          // the five most frequent retained lag sets, most frequent first (ties: lags compared as numbers, "" first)
  std::vector<LagMeasures> lags;         // true lags and every lag retained at least once, ascending
};

// The measures of every condition of `sum`, in the order of its groups.
// The pointers refer into `sum`, which must outlive the result.
std::vector<ConditionMeasures> measures(const Summary& sum);
