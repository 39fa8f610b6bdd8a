// armle_sums: the sums of one series through which the exact Gaussian
// likelihood of every stationary AR(p) model of it is a quadratic form.
//
// For t > p the prediction error of x(t) − μ is φ̃'·(X(t) − μ·1), with
// φ̃ = (1, −φ(1), …, −φ(p)) and X(t) = (x(t), x(t − 1), …, x(t − p)), so
// its sum of squares over t = p + 1 … n is φ̃'·C·φ̃ − 2μ·b·φ̃'·m +
// (n − p)·μ²·b², b = 1 − Σφ, with C the (p + 1)×(p + 1) cross products of
// the lagged values over those t and m their sums (the least-squares part
// of the exact likelihood: Box, Jenkins & Reinsel, Time Series Analysis,
// 4th ed., 2008, §7.4; Brockwell & Davis, Introduction to Time Series and
// Forecasting, 2016, §5.2, for the prediction errors of the first p
// values, which go through the Durbin–Levinson predictors of orders 0 …
// p − 1 and involve only those p values). Built once per series in O(n·p),
// each evaluation of the likelihood then costs O(p²), not O(n·p).
//
// Every sum is of the series centred by its sample mean (which keeps the
// quadratic form from cancelling a large mean away), accumulated exactly:
// a product of two floats is exact in double, the sums are double-double
// (units/ddouble.h), and the centring is done on the sums in double-double.
// The sums have the same bits on every architecture.
#pragma once

#include <span>
#include <vector>

#include "units/ddouble.h"

struct ArmleSums {
  int n = 0;
  int p = 0;
  double mean = 0.0;      // the sample mean, by which everything below is centred
  std::vector<Ddouble> y;  // y(t) = x(t) − mean for t = 1 … p (exact)
  std::vector<Ddouble> c;  // c[i·(p + 1) + j] = Σ_{t = p+1…n} y(t − i)·y(t − j), i, j = 0 … p
  std::vector<Ddouble> m;  // m[i] = Σ_{t = p+1…n} y(t − i)
  // The same rounded to double, for the double-precision deviance.
  std::vector<double> yd, cd, md;
  // C = L·D·L' (L unit lower triangular, ld[j·(p + 1) + i] = L(i, j) for
  // i > j, D in dl), factorised in double-double and rounded, so that
  // φ̃'·C·φ̃ = Σ_i D(i)·((L'·φ̃)(i))², a sum of squares, loses half the digits
  // that the form in C itself would near a unit root. Empty where C is not
  // positive definite (n − p <= p, a constant series), and the form is
  // then taken in C.
  std::vector<double> ld, dl;
};

// The sums of the n values x for order p (0 <= p < n).
ArmleSums armle_sums(std::span<const float> x, int n, int p);

// The profiled deviance n·ln(S/n) − Σ_j j·ln(1 − κ(j)²) (armle_deviance's)
// in double from the sums, at the partial autocorrelations kappa (p
// values) with omk2[j] = 1 − κ(j)² (given apart, so that it can be exact
// where κ rounds to ±1); also the profiled mean mu and S. O(p²).
double armle_sums_deviance(const ArmleSums& s, std::span<const double> kappa, std::span<const double> omk2,
                           double& mu, double& S);

// The gradient of that deviance in z, κ = tanh z (p values into gz), in
// double: by the envelope theorem the profiled μ and σ² drop out, so ∂D/∂κ
// is that of n·ln S at fixed μ and of the log-determinant, through the
// derivatives of the Durbin–Levinson map κ → φ, taken by its adjoint. O(p²).
void armle_sums_gradient(const ArmleSums& s, std::span<const double> kappa, std::span<const double> omk2,
                         std::span<double> gz);
