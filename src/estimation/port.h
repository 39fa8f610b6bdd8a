// port: portmanteau whiteness test of a series, as a p-value.
#pragma once

#include <span>

#include "units/unit.h"

// Number of lags K of the portmanteau statistic for m values and the lag
// exponent q: the nearest integer to m^q, the power evaluated in single
// precision and halves rounded away from zero. With q = 0.4f (the run's
// exponent) K is 3, 3, 4, 5, 6, 7, 8, 10, 12, 16, 21 for m = 10, 20, 30,
// 50, 100, 150, 200, 300, 500, 1000, 2000. Valid for m >= 1, q >= 0.
int portlags(int m, float q);

// p-value of the portmanteau statistic of z[0 … m−1] (0-based: z[i] is the
// value at time i + 1):
//   K = portlags(m, q), ν = K as a float,
//   S(k) = Σ_{i} z[i]·z[i+k] over i = 0 … m−k−1,
//   Q = Σ_{k=1…K} S(k)²/(m − k), summed in double and rounded to float,
//   pval = 1 − cdchi(Q, ν).
// The plain products are used: z is neither centred nor scaled here (the
// run passes standardised residuals). Lags k >= m have no products and are
// left out (the quotient would be 0/0). pval is preset to 1 and the
// probability is computed into it, so a Q below 1e-4 (probability 0) gives
// pval = 1. Valid for 1 <= m <= z.size(); messages only come from cdchi,
// which cannot fail for Q >= 0 and ν >= 1.
void port(std::span<const float> z, int m, float q, float& pval, Unit& u);

// The same test, also giving the statistic Q (single precision, as it is
// handed to cdchi); its degrees of freedom are portlags(m, q).
void port(std::span<const float> z, int m, float q, float& pval, float& Q, Unit& u);
