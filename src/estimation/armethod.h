// armethod: one method of the method list (an estimator and an order rule,
// see arfit.h) fitted to a run's series, with fit lag k:
//   yw    the Yule–Walker equations from the autocovariances about the mean
//         (far's equations); t is far itself, the other rules solve far's
//         equations of the chosen order in one pass of ar, so the standard
//         errors are far's: s·√C(j, j), C the inverse of the equations of
//         plain autocovariance sums, s² = SSE/(n − np − 1).
//   ols   conditional least squares with an intercept over t = k+1 … n
//         (arols); standard errors s·√[(X_cᵀX_c)⁻¹](j, j) (arstats).
//   burg  Burg's method on the series less its mean (arburg).
//   mle   exact Gaussian maximum likelihood with the mean (armle), started
//         from Burg's estimate of the same order (arburg_serial).
//   burg and mle take the least-squares standard errors of arstats over
//   t = p+1 … n at their own coefficients and level.
// Rules:
//   t     iterative elimination at the threshold alpha (yw: far; ols: all
//         lags that fail the two-sided normal test P(|Z| < |t|) > 1 − alpha
//         are dropped at once and the rest refitted on the same
//         observations, until all pass or none is left);
//   full  lags 1 … k;
//   aic, aicc, bic, hqc  the order 0 … k minimising the criterion, then
//         lags 1 … p. yw, ols, burg: the conditional Gaussian likelihood of
//         each order's residuals over the same t = k+1 … n (arcondllf,
//         σ² = SSE/(n − k)), kpar = p + 1; mle: the exact likelihood of each
//         order over t = 1 … n, kpar = p + 2.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "estimation/arfit.h"
#include "units/unit.h"

// What the methods of one series share, made by the first method that needs
// it: yw's equations of fit lag k (yw-full and the yw criteria), the
// orders' sums of squares of yw, ols and burg (every criterion of
// an estimator reads the same ones), the fit of each order a method of
// yw, ols or burg chose (full, or two criteria that chose the same order),
// Burg's partial autocorrelations (burg's, and mle's start), the lags'
// cross products over t = k+1 … n (ols, burg-full and burg's criteria)
// and each order's maximum likelihood fit (mle-full and the mle
// criteria). One ArShared serves one series, one fit lag and one
// threshold: a new series needs a new one.
struct ArShared {
  struct Order {
    bool made = false;
    int status = kArOk;
    ArFit fit;
  };
  struct Orders {
    bool made = false;
    int status = kArOk;
    std::vector<double> sse;   // yw, ols, burg: each order's SSE over t = k+1 … n
    std::vector<double> llf;   // and its conditional log-likelihood, once a criterion needs it
    std::vector<Order> fits;   // mle: each order's maximum, 0 … k
    std::vector<Order> final;  // yw, ols, burg: the fit of each order a method chose, as made
  };
  struct Burg {
    bool made = false, ok = false;
    std::vector<double> kappa;
    double mean = 0;
  };
  struct YwEquations {
    bool made = false;
    std::vector<double> a, rhs, c;  // far's cr of fit lag k
    double m = 0, c0 = 0;
    std::vector<double> work;  // cr's and ar's, farwork(k)
  };
  std::array<Orders, 4> orders;  // by ArEstimator
  YwEquations yw;
  Burg burg;        // arburg, for burg
  Burg mle_start;   // arburg_serial, for mle
  LagMoments lags;  // of the lags 0 … k over t = k+1 … n, once made
  Orders& of(ArEstimator e) { return orders[static_cast<std::size_t>(e)]; }
};

// Fits `method` to the n values x with fit lag k (1 <= k <= n/2, n − k − 1
// >= 1: far's checks, made by the caller) at threshold alpha. fit.status
// tells a failed fit (kArSingular, kArNotConverged); count 0 is a fit that
// kept no lag. The messages of far's own failures go to u. With shared,
// the work several methods of the same series have in common is made once
// (every result is the same bits as without).
void armethod(std::span<const float> x, int n, int k, float alpha, ArMethod method, ArFit& fit,
              Unit& u, ArShared* shared = nullptr);
