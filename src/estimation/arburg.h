// arburg: Burg's method, the partial autocorrelations of a series less its
// mean from the forward and backward prediction errors (Burg 1968; Brockwell
// & Davis, Introduction to Time Series and Forecasting, 2016, §5.1.2).
#pragma once

#include <span>
#include <vector>

// For the n values x (0-based) less their mean m (returned), the partial
// autocorrelations κ(1 … k) into kappa:
//   κ(p) = 2·Σ_t f(t)·b(t−1) / Σ_t (f(t)² + b(t−1)²), t = p+1 … n,
// with f, b the forward and backward errors of order p − 1, then
// f(t) ← f(t) − κ(p)·b(t−1) and b(t) ← b(t−1) − κ(p)·f(t). Every |κ| <= 1.
// Returns false when a denominator is 0 (a constant series). Needs
// 1 <= k < n. The mean and the sums are those of arsums.h, and order p's
// errors are made in the pass that sums order p + 1's terms.
bool arburg(std::span<const float> x, int n, int k, std::vector<double>& kappa, double& m);

// The same recursion with every sum one chain in the order of t, and the
// errors updated in a pass of their own: the same κ but for the last bits.
// The start of the maximum likelihood fit (armle), whose path from a start
// near the unit circle can turn on those bits.
bool arburg_serial(std::span<const float> x, int n, int k, std::vector<double>& kappa, double& m);
