// paired: the methods of method= compared run by run on the same series,
// from the tallies of study/tallies.h (Paired).
// For each condition, each lag and each method against the first listed
// (the reference), over the runs in which both methods fitted (a fit that
// kept no lag included, a failed fit excluded), with a lag a method dropped
// counting as a^ = 0, as in the summary's measures over all runs:
//   bias difference   D = mean(a^_m − a^_r) (the true a cancels);
//                     MCSE = sd(a^_m − a^_r)/√N
//   RMSE difference   Δ = RMSE_m − RMSE_r, RMSE = √mean((a^ − a)²);
//                     MCSE by the delta method on the paired squared
//                     errors u = (a^_m − a)², v = (a^_r − a)²:
//                     √[(var u/(4 MSE_m) + var v/(4 MSE_r)
//                        − 2 cov(u, v)/(4 √(MSE_m·MSE_r)))/N]
//   variance ratio    R = var(a^_r)/var(a^_m) (relative precision of m);
//                     MCSE = 2R·√((1 − ρ²)/(N − 1)), ρ the correlation of
//                     a^_m and a^_r (Morris, White & Crowther 2019, Table 6)
//   same lags         the share of runs in which both kept the same lags;
//                     MCSE √(p(1 − p)/N)
// and per method the order rule's shares (over the runs with a fit):
//   under-fitted      the share that dropped a true lag;
//   over-fitted       the share that kept a lag beyond the true ones;
// both MCSE √(p(1 − p)/N), not defined for an MA model.
// Variances and covariances divide by N − 1.
#pragma once

#include <string>
#include <vector>

#include "study/measures.h"
#include "study/tallies.h"

// The comparison of one method against the reference at one lag.
struct PairedMeasures {
  int lag = 0;
  double truth = 0;
  int pairs = 0;       // N
  Measure bias_diff, rmse_diff, var_ratio, same_lags;
};

// Every lag of a condition (the true lags and every lag a method kept) for
// method m against the condition's first method.
std::vector<PairedMeasures> paired_measures(const PairedCondition& c, const std::string& m);

// Under- and over-fitted shares of method m in condition c.
void fit_shares(const PairedCondition& c, const std::string& m, Measure& under, Measure& over);
