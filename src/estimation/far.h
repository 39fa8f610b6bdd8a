// far: iterative AR fit. Fits x(t) − m = Σ_j φ(j)·(x(t − L(j)) − m) + e(t)
// from the sample autocovariances, tests every lag, drops all failing lags
// at once and re-solves for the rest until every remaining lag passes or
// none is left. Its steps: cr (mean, autocovariances, equations for all
// lags), ar (one pass) and reduce (equations for the lags that stay).
//
// Conventions a caller can get wrong:
// - Arrays are 0-based, lags are lag numbers: x[t-1] and e[t-1] are the
//   values at time t; L[j] holds the lag number (1, 3, …) of the (j+1)-th
//   retained lag, ascending; phi[j] and se[j] belong to lag L[j].
// - φ has the regression sign: x(t) − m = +Σ φ(j)·(x(t − L(j)) − m). The
//   characteristic-polynomial coefficients of the simulated model are
//   a(L(j)) = −φ(j), and the report prints −φ.
// - Precision: x, e, se, s, adjr2 and alpha are single precision; φ, the
//   mean, the autocovariances and the equations are double.
// - Autocovariances are the plain sums c(k) = Σ_{t=1…n−k} (x(t) − m)·
//   (x(t+k) − m), never divided by n; c(0) is kept apart from c(1 … p),
//   which is stored 0-based: c[k-1] = c(k).
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "estimation/far_tile.h"
#include "units/unit.h"

// Doubles of series work space that cr and ar need for maximum lag p:
// a chunk of demeaned values with its p predecessors, and a chunk of
// residual accumulators.
std::size_t farwork(int p);

// The fit, for n values x[0 … n−1] and maximum lag p, at the threshold
// alpha (0 < alpha <= 1, the p-value above which a lag fails). Room: phi,
// se, L for p entries, e for n. On return with ier = 0: count lags are
// retained, L[0 … count−1] ascending, phi and se for them; e[t-1] is the
// residual at time t for t > L[np-1] (np the lags of the last pass) and 0
// before; s = √(SSE/(n − np − 1)); adjr2 = R² − (1 − R²)(np − 1)/(n − np).
// count = 0 means no lag passed: L keeps its old entries and phi, se, e,
// s, adjr2 hold the last pass's values for those lags.
// Codes, each with its messages on u (free-format records):
//   2  p < 1:    "p in AR(p) ", p, " < 1"
//   3  p > n/2:  "p in AR(p) ", p, " > n/2 ", n/2, " n = ", n (n/2 the
//                integer quotient)
//   5  n - p - 1 < 1 (no degrees of freedom left for s):
//      "p in AR(p) ", p, " leaves no degrees of freedom: n - p - 1 =",
//      n - p - 1, " n = ", n
//   4  no work space: "Unable to allocate work space for arrays in far";
//      requests above kMaxWorkBytes (4 GiB, p above about 23000) are
//      refused without being attempted
//   1  equations not positive definite in a pass (a constant series):
//      "DCHOLDC failed, A is not positive definite", then "pi = ", np;
//      count and the results of earlier passes stay as they were.
// Codes 2 to 5 leave every result, count included, untouched.
void far(std::span<const float> x, std::span<double> phi, std::span<float> se,
         std::span<float> e, std::span<int> L, float& adjr2, float& s, int n, int p, int& count,
         float alpha, int& ier, Unit& u);

// Mean m = Σ x/n, c0 = c(0), c[k-1] = c(k) and rhs[k-1] = c(k) for
// k = 1 … p, and the equations of order p in a (column-major, leading
// dimension p, upper triangle with the diagonal only: element (i, j) =
// c(j − i), the diagonal c0). work holds farwork(p) doubles. One pass over
// the series in chunks, O(n·p). Requires 1 <= p < n.
void cr(std::span<const float> x, std::span<double> a, std::span<double> rhs,
        std::span<double> c, std::span<double> work, double& m, double& c0, int n, int p);

// One pass with the np lags L[0 … np−1] on the equations in a (order np,
// leading dimension np) and rhs: solve for phi, residuals (as in far),
// adjr2, s, the inverse for the standard errors and the significance test:
// lag j passes when cdchi(t², 1) > 1 − alpha strictly, computed in double,
// with SE = s·(float)√C(j, j) and t = (float)phi[j]/SE in float (a t² below
// 1e-4 gives 0 and fails for every alpha; NaN fails). The passing lags are
// moved to the front of L, in order, and counted in count (entries beyond
// are left as they were); when 0 < count < np, reduce rebuilds a and rhs
// for them. phi, se are written for all np lags. m, c0 and c come from cr;
// work holds farwork(max lag) doubles. On a failed factorisation: the two
// messages, ier = 1, count and everything else untouched. ier = 0 otherwise.
void ar(std::span<const float> x, std::span<double> phi, std::span<float> se,
        std::span<float> e, std::span<double> a, std::span<double> rhs, std::span<double> diag,
        std::span<const double> c, std::span<double> work, int n, double m, double c0,
        float& adjr2, float& s, float alpha, int& ier, std::span<int> L, int np, int& count,
        Unit& u);

// Equations for the count lags L[0 … count−1], order count, leading
// dimension count: rhs[i] = c(L[i]), a(i, i) = c0, a(i, j) = c(L[j] − L[i])
// for j > i (upper triangle only), with c[k-1] = c(k) from cr. The
// autocovariances are never recomputed.
void reduce(std::span<double> a, std::span<double> rhs, std::span<const double> c, double c0,
            int count, std::span<const int> L);

// The argument checks of far for n values and fit lag p, before any work:
// returns far's status 2, 3 or 5 with its message in `message` (the free
// record far writes), or 0.
int farargs(int n, int p, std::string& message);
