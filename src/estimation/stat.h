// stat: descriptive statistics of a series.
#pragma once

#include <span>

#include "units/unit.h"

// Mean, standard deviation, skewness, excess kurtosis, maximum and minimum
// of x[0 … n−1] (0-based: x[i] is the value at time i + 1), all single
// precision; sums, the mean used for the deviations and the standard
// deviation used for the higher moments are double.
//   mean = S1/n;  SS = S2 − mean·S1 (one pass), recomputed as
//   Σ (x − mean)² in a second pass when SS <= kSecondPassSS = 1e-5;
//   sd   = √(SS/(n − 1));
//   skew = Σ d³ / (n·sd³), kurt = Σ d⁴ / (n·sd⁴) − 3 (0 for a normal law),
//   with d = x − mean (the divisor n in the moments, n − 1 in sd).
// Of tied values, the later one is taken for the maximum (a NaN replaces
// it) and the earlier one for the minimum; ties never change the values.
// Zero variance: when SS <= 0, or the second pass gives exactly 0 (a series
// constant up to rounding), writes the record "Variance ", SS as a float,
// " in STAT = 0 & is set = -1", sets sd = −1 and leaves skew and kurt as
// they were; mean, maximum and minimum are valid. n = 1 always takes this
// path. Valid for 1 <= n <= x.size().
void stat(int n, std::span<const float> x, float& mean, float& sd, float& skew, float& kurt,
          float& xmax, float& xmin, Unit& u);
