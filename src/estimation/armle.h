// armle: exact Gaussian maximum likelihood of a stationary AR(p) with a
// mean, x(t) − μ = Σ_{j=1…p} φ(j)·(x(t − j) − μ) + e(t), e ~ N(0, σ²).
//
// The likelihood is written through the prediction-error decomposition
// (Brockwell & Davis, Introduction to Time Series and Forecasting, 2016,
// §5.2): x(t) is predicted from its t − 1 predecessors by the Durbin–
// Levinson coefficients of order min(t − 1, p), with error variance
// σ²·r(t), r(t) = Π_{j=t…p} 1/(1 − κ(j)²) for t <= p and 1 beyond. σ² and
// μ are profiled out (σ² = S/n, μ the generalised least-squares mean), so
// −2 ln L = n·ln(2π) + n·ln(S/n) + n + Σ_t ln r(t), S = Σ_t (a(t) −
// μ·b(t))²/r(t). The maximisation runs over z(j) = atanh κ(j), so every
// step is a stationary model, with GSL's BFGS minimiser (multimin) from
// the caller's starting κ (Burg's), on the deviance and its analytic
// gradient from the series' sums (armle_sums.h, O(p²) each an
// evaluation after one O(n·p) pass); from GSL's optimum, armle_refine
// (armle_refine.h) takes the last Newton steps in double-double, so that
// the estimate's bits do not depend on where within its tolerance GSL
// stopped, which differs between builds of GSL (aarch64's, for one).
#pragma once

#include <span>
#include <vector>

#include "estimation/arfit.h"

// Maximises the likelihood of order p (0 <= p < n) for the n values x from
// the partial autocorrelations kappa0 (p values, each |κ| < 1). On success
// returns kArOk with fit.L = 1 … p, phi, icept, mean = μ, sigma2 = S/n and
// loglik the maximum (ln L with every constant); the residual statistics
// are left to the caller. kArNotConverged when the minimiser stops (cap or
// no progress) away from a stationary point.
int armle(std::span<const float> x, int n, int p, std::span<const double> kappa0, ArFit& fit);

// −2 ln L less n·(ln 2π + 1), profiled over μ and σ², at the partial
// autocorrelations kappa (p values, |κ| < 1); also μ and S. For tests.
double armle_deviance(std::span<const float> x, int n, std::span<const double> kappa, double& mu,
                      double& S);
