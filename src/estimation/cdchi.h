// cdchi: the chi-square distribution function, with the regularised lower
// incomplete gamma function P(a, x) = γ(a, x)/Γ(a) it rests on (gammp, by
// the series gser or the continued fraction gcf) and ln Γ (gammln).
//
// Source of the methods: Press et al., Numerical Recipes, §6.1 (ln Γ by the
// Lanczos approximation) and §6.2 (incomplete gamma function: power series
// for x < a + 1, continued fraction by the modified Lentz method otherwise).
//
// Precision: the arguments and results of cdchi and gammp are single
// precision (the degrees of freedom too); gser, gcf and gammln compute in
// double precision. Every message is one free-format record on the unit the
// caller passes; none of these routines throws or stops the program.
#pragma once

#include "units/unit.h"

// F(x; ν), the chi-square distribution function with ν degrees of freedom,
// into prob. With kChiTiny = 1e-4f (the float 9.9999997e-5), in this order:
//   x < 0:         "x in cdchi ", x, " is not positive"; prob untouched;
//   x < kChiTiny:  prob = 0;
//   ν < 0:         "df ", ν, " value is not positive in call to cdchi";
//                  prob untouched;
//   ν < kChiTiny:  prob = 1 − e^(−x/2) (the exponential rounded to float
//                  first) when x/2 <= 11, else 1;
//   otherwise:     prob = gammp(ν/2, x/2), both halves in float; a result
//                  below kChiTiny becomes 0 (a NaN from gammp stays NaN).
// x = 0 and ν = 0 are valid. With ν = 1 and x = t², prob is P(|Z| < |t|)
// for a standard normal Z.
void cdchi(float x, float df, float& prob, Unit& u);

// P(a, x), rounded to float: the series gser when x < a + 1 (a + 1 in
// float), else 1 − gcf. Valid for a > 0, x >= 0. Otherwise writes
// "Bad argument in gammp" and returns NaN; it also returns NaN when gser or
// gcf produced no value (their own message is then on the unit).
float gammp(float a, float x, Unit& u);

// P(a, x) by its power series, in double: gamser = e^(−x)·x^a/Γ(a)·
// Σ_n x^n/(a(a+1)…(a+n)), summed until a term is below 3e-7f times the sum,
// at most kGammaItmax = 1000 terms. gln receives ln Γ(a) (not set when
// x <= 0). Returns true when gamser holds a value:
//   x = 0: gamser = 0, true;
//   x < 0: "x < 0 in gser", false;
//   no convergence: "a = ", a, " too large, ITMAX too small in gser", false.
// Converges fast only for x < a + 1, where gammp uses it.
bool gser(double& gamser, float a, float x, double& gln, Unit& u);

// Q(a, x) = 1 − P(a, x) by its continued fraction (modified Lentz method),
// in double, into gammcf; at most kGammaItmax = 1000 steps, stopping when a
// step changes the value by a factor within 3e-7f of 1. gln receives
// ln Γ(a). Returns false after "a = ", a, " too large, ITMAX too small in
// gcf" when it does not converge. Meant for x >= a + 1 (x > 0).
bool gcf(double& gammcf, float a, float x, double& gln, Unit& u);

// ln Γ(x) for x > 0, double precision, by the Lanczos approximation with
// γ = 5 and six terms (relative error below 2e-10).
double gammln(double x);
