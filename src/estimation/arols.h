// arols: conditional least squares of an autoregression with an intercept,
// x(t) = c + Σ_j φ(j)·x(t − L(j)) + e(t), over the observations
// t = first … n, and the residual sums of squares of all the nested orders
// at once for the order rules.
#pragma once

#include <span>
#include <vector>

#include "estimation/arfit.h"

// Fits the lags L (ascending, each < first; may be empty: the mean alone)
// over t = first … n and fills fit (L, phi, icept, the residuals and the
// statistics of arstats on the same observations; sigma2 = SSE/m with m =
// n − first + 1). Returns kArSingular when the normal equations are not
// positive definite, kArOk otherwise. lm, when it covers t = first … n and
// the lags L (lagmoments), gives the cross products and means; otherwise
// they are made here.
int arols(std::span<const float> x, int n, int first, std::span<const int> L, ArFit& fit,
          const LagMoments* lm = nullptr);

// The residual sums of squares of the fits of orders 0 … k (lags 1 … p and
// an intercept) over the same observations t = k+1 … n, into sse[0 … k],
// from one Cholesky factor of the cross products of (x(t−1), …, x(t−k),
// x(t)) centred on their means: SSE(p) = Σ_{i=p+1…k+1} R(i, k+1)², R the
// upper factor. Returns kArSingular when the factorisation fails. lm as
// for arols, over t = k+1 … n.
int arolsorders(std::span<const float> x, int n, int k, std::vector<double>& sse,
                const LagMoments* lm = nullptr);
