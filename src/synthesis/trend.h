// The two regressors of the deterministic trend curve, shared by the series
// generator, the least-squares trend fit and the forecast:
//   x1(t) = u - c0,          c0 = 0.5 - 1/(2n)
//   x2(t) = u^2 - u + 1/6,   1/6 as the single-precision constant 0.16666667
// with u = t/n, t counted from 1 and continued beyond n. Computed in double.
// x1 is u shifted by (n - 1)/(2n), not by the mean of u; a fitted intercept
// absorbs the difference.
#pragma once

inline double trend_c0(int n) { return 0.5 - 1.0 / (2.0 * n); }

inline double trend_x1(int t, int n) { return static_cast<double>(t) / n - trend_c0(n); }

inline double trend_x2(int t, int n) {
  const double sixth = 0.16666667f;
  double u = static_cast<double>(t) / n;
  return u * u - u + sixth;
}
