// arsums: the sums over a series that the method estimators (arfit.h,
// arburg.h) are built from, each in eight interleaved partial sums in
// double: the term of index i (from the sum's first) goes to partial
// i mod 8 of the first 8·⌊m/8⌋ terms, the partials are added in order
// 0 … 7 and the remaining terms, summed in order, last. No product and its
// addition is fused into one rounding, so the sums are the same bits at
// every processor level and on every architecture.
#pragma once

#include <cstddef>

// Σ x[i], i < m.
double sum_of(const float* x, std::size_t m);
double sum_of(const double* x, std::size_t m);

// Σ (x[i] − c)², i < m, each difference in double.
double centred_squares(const float* x, std::size_t m, double c);

// The residuals e[i] = x[i] − c − φ[0]·x[i − L[0]] − φ[1]·x[i − L[1]] − …,
// subtracted in lag order, for i < m (x[−L[j]] must exist), and returns
// Σ e[i]². np may be 0.
double ar_residuals(const float* x, std::size_t m, const double* phi, const int* L, int np,
                    double c, double* e);

// Burg's sums of order p over t = p … n−1 from the forward and backward
// errors f and b of order p − 1: num = Σ f[t]·b[t−1] and
// den = Σ (f[t]² + b[t−1]²). Needs 1 <= p < n.
void burg_sums(const double* f, const double* b, std::size_t n, std::size_t p, double& num,
               double& den);

// The errors of order p from those of order p − 1 and κ(p) = kp, for
// t = p … n−1: fo[t] = f[t] − kp·b[t−1], bo[t] = b[t−1] − kp·f[t]; and in
// the same pass the sums of order p + 1 over t = p+1 … n−1 (as burg_sums
// would make them from fo and bo). fo and bo are other arrays than f and
// b. Needs 1 <= p and p + 1 < n.
void burg_step(const double* f, const double* b, double* fo, double* bo, std::size_t n,
               std::size_t p, double kp, double& num, double& den);
