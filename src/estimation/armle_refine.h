// armle_refine: the last digits of the maximum-likelihood estimate of an
// AR(p) (see armle.h), made independent of the path of the minimiser that
// found it.
//
// GSL's minimiser stops anywhere within its tolerance of the optimum, and
// where it stops depends on the last bits of its own arithmetic, which
// differ between builds of the library (a build that fuses multiplies and
// additions, as GCC does by default on aarch64, takes other steps). From
// its answer this routine takes Newton steps on the profiled deviance
// D(κ) = n·ln S(κ) − Σ_j j·ln(1 − κ(j)²), with D's exact gradient in
// double-double arithmetic (units/ddouble.h), whose bits are the same
// everywhere, and the Hessian of the double-precision deviance at the
// start. The steps move toward the zero of that gradient, which does not
// depend on the start, and the iterate is held to about 100 bits, so the
// result, that zero rounded once to double, is the same from any start
// near it: it could differ only where the zero lies within about 1e-25 of
// the midpoint between two doubles.
#pragma once

#include <span>

#include "estimation/armle_sums.h"

// Refines kappa (p values, |κ| < 1, GSL's optimum of the deviance of the
// series whose sums s are, armle_sums.h) in place. True when the steps
// converged (also for p = 0); false, with kappa unchanged, when the start
// or a step is outside |κ| < kRefineEdge, the Hessian at the start is not
// positive definite or not finite (a constant series, say), or the steps
// do not settle within their cap. The estimate then stays GSL's, whose last
// digits may differ between builds of GSL.
//
// The gradient is taken from the sums in double-double, O(p²) a step; the
// Hessian, by central differences of the double-precision gradient from
// the same sums (armle_sums_gradient), sets the steps: its rounding
// changes how fast they converge, not where.
bool armle_refine(const ArmleSums& s, std::span<double> kappa);

// The refinement works within |κ| < 1 − 2^-20, where 1 − κ² keeps at
// least 21 bits (armle's starts are clamped to 1 − 1e-6, about the same).
inline constexpr double kRefineEdge = 1.0 - 0x1p-20;
