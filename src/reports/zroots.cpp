// Polynomial roots by Laguerre's method with deflation (see zroots.h).
#include "reports/zroots.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

namespace {

using cdouble = std::complex<double>;

// Iteration cap of laguer: eight blocks of 1000 iterations, each block
// ending in one fractional step.
constexpr int kMaxIt = 8000;
// Every kFracEvery-th iteration takes only a fraction of the step, which
// breaks the rare limit cycle of Laguerre's method.
constexpr int kFracEvery = 1000;
// Fractions of the steps at iterations 1000, 2000, ..., 8000.
constexpr std::array<double, kMaxIt / kFracEvery> kFrac = {0.5, 0.25, 0.75, 0.13,
                                                           0.38, 0.62, 0.88, 1.0};
// Relative rounding error of one single-precision Horner step (about two
// units in the last place), applied to the accumulated bound Σ|b_j|·|x|^j.
constexpr double kEpss = 2e-7;
// Horner sums beyond this size mean the iterate is far outside the roots;
// the evaluation stops there rather than overflow single precision.
constexpr double kBig = 1e35;
// A Laguerre step this short means the iterate has reached the root.
constexpr double kTinyStep = 1e-9;
// The deflation pass takes a root as real when |Im| <= kRealSnap·|Re|.
constexpr float kRealSnap = 2e-12f;
// Capacity of the working copy that zroots deflates: degree at most 200.
constexpr int kMaxCoef = 201;

// p(x), p'(x), p''(x)/2 and the rounding bound Σ|b_j|·|x|^j, by Horner's
// scheme from the leading coefficient down, in double precision. The bound
// proper, err, takes a modulus (hypot) at every step; the cheap evaluation
// carries instead two bounds on it, lo <= err <= hi, from the parts of each
// b_j (see part_bounds).
struct Horner {
  cdouble b, d, f;
  double err;
  double lo, hi;
};

// Comparisons of a modulus |z| (std::abs, that is hypot, within one unit in
// the last place of the true modulus) with a bound, decided from the parts
// where that is certain: the true modulus lies between the larger part and
// sqrt(2) times it, and the margins below cover the error of hypot. In the
// band left between, or with a part that is not a number, the modulus is
// taken, so every decision is exactly std::abs's.
constexpr double kAbove = 1.0 + 1e-12;  // a part beyond bound·kAbove: |z| > bound
constexpr double kBelow = 0.7;          // both parts below bound·kBelow: |z| < bound

bool modulus_above(cdouble z, double bound) {
  const double re = std::fabs(z.real());
  const double im = std::fabs(z.imag());
  if (re > bound * kAbove || im > bound * kAbove) return true;
  if (re < bound * kBelow && im < bound * kBelow) return false;
  return std::abs(z) > bound;
}

bool modulus_below(cdouble z, double bound) {
  const double re = std::fabs(z.real());
  const double im = std::fabs(z.imag());
  if (re > bound * kAbove || im > bound * kAbove) return false;
  if (re < bound * kBelow && im < bound * kBelow) return true;
  return std::abs(z) < bound;
}

// The modulus of z lies between its larger part and the sum of its parts;
// the margins cover hypot's error of at most one unit in the last place and
// the rounding of the sum. Rounding is monotonic, so sums and products
// formed alike from the bounds of every step bound the exact sum.
constexpr double kPartLow = 1.0 - 1e-14;
constexpr double kPartHigh = 1.0 + 1e-14;

void part_bounds(cdouble z, double& lo, double& hi) {
  const double re = std::fabs(z.real());
  const double im = std::fabs(z.imag());
  lo = std::max(re, im) * kPartLow;
  hi = (re + im) * kPartHigh;
}

// With Exact, err is computed with the moduli of x and of every b_j;
// without, only lo and hi are, from the bounds on those moduli, at the price
// of a few additions.
template <bool Exact>
Horner horner(std::span<const std::complex<float>> a, int m, cdouble x) {
  Horner h{cdouble(a[static_cast<size_t>(m)]), 0.0, 0.0, 0.0, 0.0, 0.0};
  double abx = 0.0, abx_lo = 0.0, abx_hi = 0.0;
  if constexpr (Exact) {
    h.err = std::abs(h.b);
    abx = std::abs(x);
  } else {
    part_bounds(h.b, h.lo, h.hi);
    part_bounds(x, abx_lo, abx_hi);
  }
  for (int j = m - 1; j >= 0; --j) {
    // Tested before the update of this step, so the values reached so far
    // are kept; the iterate is then far from every root and the step below
    // moves it inwards.
    if (modulus_above(h.f, kBig) || modulus_above(h.b, kBig) || modulus_above(h.d, kBig)) break;
    h.f = x * h.f + h.d;
    h.d = x * h.d + h.b;
    h.b = x * h.b + cdouble(a[static_cast<size_t>(j)]);
    if constexpr (Exact) {
      h.err = std::abs(h.b) + abx * h.err;
    } else {
      double lo = 0.0, hi = 0.0;
      part_bounds(h.b, lo, hi);
      h.lo = lo + abx_lo * h.lo;
      h.hi = hi + abx_hi * h.hi;
    }
  }
  return h;
}

bool finite(cdouble z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }
bool finite(std::complex<float> z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

// The Laguerre step dx of iteration k at x, from the Horner values h.
cdouble laguerre_step(const Horner& h, int m, cdouble x, int k) {
  const cdouble g = h.d / h.b;
  const cdouble g2 = g * g;
  const cdouble hh = g2 - 2.0 * h.f / h.b;
  const cdouble sq = std::sqrt(static_cast<double>(m - 1) * (static_cast<double>(m) * hh - g2));
  cdouble gp = g + sq;
  const cdouble gm = g - sq;
  const double abp = std::abs(gp);
  const double abm = std::abs(gm);
  if (abp < abm) gp = gm;
  if (std::max(abp, abm) > 0.0) return static_cast<double>(m) / gp;
  // Both denominators vanish (p' = p'' = 0 at x): a step of length 1 + |x|
  // in the direction of k radians moves off the flat point.
  return (1.0 + std::abs(x)) * cdouble(std::cos(k), std::sin(k));
}

// Divides ad[0 .. j] by (z − x) in place; ad[0 .. j−1] then holds the
// quotient. The running sum is carried in double, the quotient stored in
// single precision.
void deflate(std::array<std::complex<float>, kMaxCoef>& ad, int j, std::complex<float> x) {
  const cdouble xd(x);
  cdouble b(ad[static_cast<size_t>(j)]);
  for (int jj = j - 1; jj >= 0; --jj) {
    const cdouble c(ad[static_cast<size_t>(jj)]);
    ad[static_cast<size_t>(jj)] = std::complex<float>(b);
    b = xd * b + c;
  }
}

// Straight insertion by real part; the scan stops at the first root whose
// real part is not greater, so equal real parts keep their order.
void sort_by_real(std::span<std::complex<float>> roots) {
  for (size_t j = 1; j < roots.size(); ++j) {
    const std::complex<float> x = roots[j];
    size_t i = j;
    while (i > 0 && roots[i - 1].real() > x.real()) {
      roots[i] = roots[i - 1];
      --i;
    }
    roots[i] = x;
  }
}

// True when p(x) lies within its rounding noise, |p(x)| <= kEpss·err, for
// the Horner values h of the cheap evaluation. The bounds on err decide
// where they can; otherwise, and always near a root, err is computed.
bool at_root(const Horner& h, std::span<const std::complex<float>> a, int m, cdouble x) {
  // A value that overflowed proves nothing: inf <= inf must not pass as a
  // root, nor may any value measured against an infinite bound.
  if (!finite(h.b)) return false;
  if (std::isfinite(h.hi)) {
    if (modulus_above(h.b, kEpss * h.hi)) return false;
    if (!modulus_above(h.b, kEpss * h.lo)) return true;
  }
  const Horner e = horner<true>(a, m, x);
  return std::isfinite(e.err) && !modulus_above(e.b, kEpss * e.err);
}

}  // namespace

void laguer(std::span<const std::complex<float>> a, int m, std::complex<float>& x, int& its,
            int& nonconv) {
  assert(m >= 1 && a.size() >= static_cast<size_t>(m) + 1);
  // The iterate is carried in double: near a flat point of a high-degree
  // polynomial the true Laguerre step can exceed the single-precision range
  // (the next step brings the iterate back), so only the result is rounded.
  cdouble xd(x);
  for (int k = 1; k <= kMaxIt; ++k) {
    its = k;
    const Horner h = horner<false>(a, m, xd);
    if (at_root(h, a, m, xd)) break;
    const cdouble dx = laguerre_step(h, m, xd, k);
    if (modulus_below(dx, kTinyStep)) break;
    const double frac =
        (k % kFracEvery != 0) ? 1.0 : kFrac[static_cast<size_t>(k / kFracEvery - 1)];
    xd -= frac * dx;
    // Once an iterate is infinite or NaN every later evaluation is NaN, so
    // the remaining iterations could not converge.
    if (!finite(xd)) break;
    if (k == kMaxIt) nonconv = 1;
  }
  x = std::complex<float>(xd);
  // An iterate that is not finite in single precision is never a root.
  if (!finite(x)) nonconv = 1;
}

void zroots(std::span<const std::complex<float>> a, int m, std::span<std::complex<float>> roots,
            bool polish, int& nonconv, Unit& console) {
  if (m >= kMaxCoef) {
    console.free().a("m+1 ").i(m + 1).a(" > maxm ").i(kMaxCoef).a(" in ZROOTS");
    return;
  }
  if (m <= 0) return;
  assert(a.size() >= static_cast<size_t>(m) + 1 && roots.size() >= static_cast<size_t>(m));
  std::array<std::complex<float>, kMaxCoef> ad{};
  std::copy_n(a.begin(), m + 1, ad.begin());
  int its = 0;
  for (int j = m; j >= 1; --j) {
    std::complex<float> x(0.0f, 0.0f);
    laguer(ad, j, x, its, nonconv);
    if (std::abs(x.imag()) <= kRealSnap * std::abs(x.real())) x.imag(0.0f);
    roots[static_cast<size_t>(j - 1)] = x;
    deflate(ad, j, x);
  }
  const auto found = roots.first(static_cast<size_t>(m));
  if (polish)
    for (auto& r : found) laguer(a, m, r, its, nonconv);
  sort_by_real(found);
}
