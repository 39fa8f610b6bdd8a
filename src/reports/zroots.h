// zroots, laguer: all roots of a polynomial with complex single-precision
// coefficients by Laguerre's method with successive deflation, optional
// polishing against the undeflated polynomial and a sort by real part.
//
// Method: Laguerre's method with deflation as in Press, Teukolsky, Vetterling
// and Flannery, Numerical Recipes, 2nd ed., section 9.5 (routines laguer and
// zroots), with a fractional step every 1000th iteration to break limit
// cycles.
//
// Conventions shared by both routines (a caller can get these wrong):
//   - Coefficient order: constant term first. a[0] is the constant term and
//     a[m] the leading coefficient, p(x) = a[0] + a[1]·x + ... + a[m]·x^m.
//     For an AR model this is the reverse of the regression order: the
//     characteristic polynomial z^M − Σ φ(j)·z^(M − L(j)) has c[M − L(j)] =
//     −φ(j) and c[M] = 1.
//   - Spans are 0-based: a holds a[0 .. m] (size at least m + 1), roots
//     holds roots[0 .. m−1] (size at least m).
//   - Coefficients and roots are single-precision complex values; the
//     polynomial and the Laguerre step are evaluated in double precision.
//   - The non-convergence flag is owned by the caller: the routines only ever
//     set it to 1 and never clear it, so the caller sets it to 0 first.
#pragma once

#include <complex>
#include <span>

#include "units/unit.h"

// Improves the root estimate x of the degree-m polynomial a[0 .. m] by
// Laguerre's method, at most 8000 iterations.
//   m >= 1 and a[m] != 0; a.size() >= m + 1.
//   x: in, the start value; out, the root (or the last iterate when the
//     iteration did not converge). The iterates are carried in double
//     precision and only the result is rounded to single precision.
//   its: out, the number of the last iteration performed (1, 2, ...).
//   nonconv: set to 1 when 8000 iterations end without convergence, or at
//     once when an iterate is infinite or NaN (no later step can bring it
//     back), or when the result does not fit single precision; left alone
//     otherwise.
// x is taken as a root when the polynomial value b at x is finite and
// |b| <= 2e-7·Σ|b_j|·|x|^j (the rounding bound of the Horner sums b_j, also
// finite), or when the Laguerre step is shorter than 1e-9.
void laguer(std::span<const std::complex<float>> a, int m, std::complex<float>& x, int& its,
            int& nonconv);

// Finds the m roots of a[0 .. m] and stores them in roots[0 .. m−1] in
// ascending order of real part; roots with equal real parts keep the order
// in which the deflation pass stored them (the first root found goes to
// roots[m−1]).
//   0 <= m <= 200 (a working copy of capacity 201 coefficients is
//   deflated; the caller's a is never changed); a[m] != 0.
//   polish: when true, every root is refined by laguer against the
//     undeflated a after the deflation pass.
//   nonconv: set to 1 when any laguer call did not converge; the roots are
//     still all stored (the unconverged values included).
//   console: the unit of standard output. With m >= 201 the free-format
//     record "m+1  <m+1> > maxm  201 in ZROOTS" goes to it and zroots
//     returns with roots and nonconv untouched.
// A root whose |Im| <= 2e-12·|Re| after the deflation pass gets Im = 0
// exactly (it is taken as real); polished roots are not tested again.
void zroots(std::span<const std::complex<float>> a, int m, std::span<std::complex<float>> roots,
            bool polish, int& nonconv, Unit& console);
