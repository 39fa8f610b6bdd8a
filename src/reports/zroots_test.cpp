// Tests of laguer and zroots: known roots, the real-root snap, the stable
// sort, the flat-point step, the degree limit, overflow far from the roots,
// and random real polynomials built from known roots.
#include "reports/zroots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "tests/message_unit.h"
#include "units/unit.h"

namespace {

using cf = std::complex<float>;
using cld = std::complex<long double>;

// Half a unit in the last place of a single-precision value, relative.
constexpr double kHalfUlp = 0x1p-24;
// The acceptance factor of laguer's value test (see zroots.h).
constexpr double kAccept = 2e-7;

// p(z) and the rounding bound Σ|b_j|·|z|^j of the Horner sums, in long
// double: an oracle of the value test with more precision than laguer has.
struct Value {
  cld p;
  long double bound;
};
Value value(const std::vector<cf>& a, cf zf) {
  const cld z(zf.real(), zf.imag());
  const long double az = std::abs(z);
  cld b(a.back().real(), a.back().imag());
  long double err = std::abs(b);
  for (size_t j = a.size() - 1; j-- > 0;) {
    b = z * b + cld(a[j].real(), a[j].imag());
    err = std::abs(b) + az * err;
  }
  return {b, err};
}

// Coefficients (constant term first) of Π (z − r), multiplied out in the
// precision T.
template <class T>
std::vector<std::complex<T>> product(const std::vector<std::complex<double>>& r) {
  std::vector<std::complex<T>> c{T(1)};
  for (const auto& rd : r) {
    const std::complex<T> root(rd.real(), rd.imag());
    std::vector<std::complex<T>> next(c.size() + 1, T(0));
    for (size_t j = 0; j < c.size(); ++j) {
      next[j + 1] += c[j];
      next[j] -= root * c[j];
    }
    c = next;
  }
  return c;
}

// scale·Π (z − r), multiplied out in double and rounded to single precision.
std::vector<cf> from_roots(const std::vector<std::complex<double>>& r, double scale = 1.0) {
  std::vector<cf> a;
  for (const auto& cj : product<double>(r)) a.emplace_back(cf(scale * cj));
  return a;
}

std::vector<cf> run_zroots(const std::vector<cf>& a, bool polish, int& nonconv,
                           std::string* console_text = nullptr) {
  MessageUnit console;
  const int m = static_cast<int>(a.size()) - 1;
  std::vector<cf> roots(static_cast<size_t>(m));
  zroots(a, m, roots, polish, nonconv, console);
  if (console_text) *console_text = console.text();
  return roots;
}

TEST(Laguer, DegreeOneTakesTheNewtonStepOnce) {
  // With m = 1 the square root term vanishes and the step is b/d, so the
  // root −a[0]/a[1] is reached at iteration 1 and accepted at iteration 2.
  struct Case {
    cf a0, a1;
    std::complex<double> root;  // −a0/a1 in double
    const char* name;
  } cases[] = {
      {{-3.0f, 0.0f}, {2.0f, 0.0f}, {1.5, 0.0}, "2z - 3, exact root"},
      {{-1.0f, -2.0f}, {3.0f, 0.0f}, {1.0 / 3.0, 2.0 / 3.0}, "3z - (1+2i), inexact root"},
      {{0.375f, 1.25f}, {-0.5f, 2.0f}, std::complex<double>(0.375, 1.25) / std::complex<double>(0.5, -2.0),
       "complex leading coefficient"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<cf> a{c.a0, c.a1};
    cf x(0.0f, 0.0f);
    int its = 0, nonconv = 0;
    laguer(a, 1, x, its, nonconv);
    EXPECT_EQ(its, 2);
    EXPECT_EQ(nonconv, 0);
    // The step is computed in double, so x is the root rounded to single
    // precision: within half an ulp of each part.
    EXPECT_NEAR(x.real(), c.root.real(), kHalfUlp * std::abs(c.root.real()));
    EXPECT_NEAR(x.imag(), c.root.imag(), kHalfUlp * std::abs(c.root.imag()));
  }
}

TEST(Laguer, FlatStartTakesTheFixedLengthStep) {
  // At x = 0, p' = p'' = 0 for z^m − c with m >= 3, so both denominators
  // vanish and iteration 1 moves by 1 + |x| = 1 towards k = 1 radian:
  // x1 = −e^i, at angle 1 − π = −2.14 rad. The nearest root of z^3 − 1 is
  // e^(−2πi/3) (angle −2.09 rad), to which Laguerre's method converges from
  // there; for z^4 − 16 the fixed step lands at |x1| = 1 and the iteration
  // still reaches a root of modulus 2.
  struct Case {
    std::vector<cf> a;
    double radius;
    bool check_root;
    std::complex<double> root;
    const char* name;
  } cases[] = {
      {{-1.0f, 0.0f, 0.0f, 1.0f}, 1.0, true, std::polar(1.0, -2.0 * std::numbers::pi / 3.0),
       "z^3 - 1"},
      {{-16.0f, 0.0f, 0.0f, 0.0f, 1.0f}, 2.0, false, {}, "z^4 - 16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int m = static_cast<int>(c.a.size()) - 1;
    cf x(0.0f, 0.0f);
    int its = 0, nonconv = 0;
    laguer(c.a, m, x, its, nonconv);
    EXPECT_EQ(nonconv, 0);
    EXPECT_GE(its, 2);  // 0 is no root, so at least one step was taken
    const Value v = value(c.a, x);
    EXPECT_LE(std::abs(v.p), kAccept * v.bound);
    // A root accepted by the value test lies within 2e-7·bound/|p'| of the
    // exact root; |p'| = m·radius^(m−1) and bound <= (m+1)·radius^m here.
    const double tol = kAccept * (m + 1) * c.radius / m;
    EXPECT_NEAR(std::abs(std::complex<double>(x)), c.radius, tol);
    if (c.check_root) {
      EXPECT_LE(std::abs(std::complex<double>(x) - c.root), tol);
    }
  }
}

TEST(Laguer, NeverAcceptsAnOverflowedValue) {
  // 1e30·(z^100 − 0.9^100): roots 0.9·e^(2πik/100), 0.0565 apart. From the
  // start values below the single-precision Horner sum overflows at the
  // first step (checked first), where the value test inf <= inf used to
  // accept the start value itself as a root.
  constexpr int m = 100;
  constexpr double rho = 0.9;
  std::vector<cf> a(m + 1, 0.0f);
  a[0] = static_cast<float>(-1e30 * std::pow(rho, m));
  a[m] = 1e30f;
  const cf starts[] = {{1e9f, 0.0f}, {-3e9f, 4e9f}, {0.0f, 2e12f}, {1e30f, -1e30f}};
  for (const cf& x0 : starts) {
    SCOPED_TRACE(testing::Message() << "start " << x0);
    const cf first_sum = a[m] * x0 + a[m - 1];  // first Horner step in single precision
    ASSERT_FALSE(std::isfinite(std::abs(first_sum))) << "the case no longer overflows";
    cf x = x0;
    int its = 0, nonconv = 0;
    laguer(a, m, x, its, nonconv);
    ASSERT_EQ(nonconv, 0);
    ASSERT_TRUE(std::isfinite(x.real()) && std::isfinite(x.imag()));
    const Value v = value(a, x);
    EXPECT_LE(std::abs(v.p), kAccept * v.bound);
    // |x| = 0.9 up to the value test's reach, 2e-7·bound/|p'| <= 2e-7·101·0.9/100.
    EXPECT_NEAR(std::abs(std::complex<double>(x)), rho, kAccept * (m + 1) * rho / m);
  }
}

TEST(Laguer, RootBeyondSinglePrecisionIsFlagged) {
  // 1e-10·z − 1e30 has its root at 1e40, beyond the single-precision range:
  // the iteration converges in double, but the stored value is infinite and
  // must not pass as a root.
  const std::vector<cf> a{-1e30f, 1e-10f};
  cf x(0.0f, 0.0f);
  int its = 0, nonconv = 0;
  laguer(a, 1, x, its, nonconv);
  EXPECT_EQ(nonconv, 1);
  EXPECT_TRUE(std::isinf(x.real()));
}

TEST(Zroots, CubeRootsOfUnityWithPolishing) {
  // Roots of z^3 − 1: e^(±2πi/3) = −0.5 ± 0.866i, then 1 after the sort.
  // Polishing against the exact coefficients leaves each within the value
  // test's reach: 2e-7·bound/|p'| with bound <= 4 and |p'| = 3.
  const std::vector<cf> a{-1.0f, 0.0f, 0.0f, 1.0f};
  int nonconv = 0;
  const std::vector<cf> z = run_zroots(a, true, nonconv);
  ASSERT_EQ(nonconv, 0);
  const double tol = kAccept * 4.0 / 3.0;
  const std::complex<double> upper = std::polar(1.0, 2.0 * std::numbers::pi / 3.0);
  EXPECT_NEAR(z[0].real(), -0.5, tol);
  EXPECT_NEAR(z[1].real(), -0.5, tol);
  // One member of the pair each, in either order.
  EXPECT_NEAR(std::abs(z[0].imag()), upper.imag(), tol);
  EXPECT_NEAR(z[0].imag(), -z[1].imag(), 2 * tol);
  EXPECT_NEAR(z[2].real(), 1.0, tol);
  EXPECT_NEAR(z[2].imag(), 0.0, tol);
}

TEST(Zroots, DeflationSnapsNearlyRealRootsToReal) {
  // Degree 1, so laguer returns the root to single precision; the deflation
  // pass then sets Im = 0 when |Im| <= 2e-12·|Re|. Without polishing the
  // snapped value is what the caller receives.
  struct Case {
    cf root;
    bool snapped;
    const char* name;
  } cases[] = {
      {{1.0f, 1e-13f}, true, "1e-13 against 2e-12"},
      {{-3.0f, -5e-12f}, true, "5e-12 against 6e-12"},
      {{1.0f, 1e-11f}, false, "1e-11 against 2e-12"},
      {{0.0f, 1e-8f}, false, "Re = 0: only Im = 0 is real"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int nonconv = 0;
    const std::vector<cf> z = run_zroots({-c.root, 1.0f}, false, nonconv);
    EXPECT_EQ(nonconv, 0);
    EXPECT_FLOAT_EQ(z[0].real(), c.root.real());
    if (c.snapped) {
      EXPECT_EQ(z[0].imag(), 0.0f);
    } else {
      // The Newton step in double lands within double rounding of the root.
      EXPECT_NE(z[0].imag(), 0.0f);
      EXPECT_NEAR(z[0].imag(), c.root.imag(), 1e-15);
    }
  }
}

TEST(Zroots, EqualRealPartsKeepTheDeflationOrder) {
  // Degree 2: Laguerre's step is the quadratic formula, so the first root is
  // found exactly and the linear quotient is exact. From x = 0 the first root
  // found is the one nearer 0 (worked by hand: for z^2 − (2+i)z + (3+i) the
  // step is dx = 2/(−1 − i) = −1 + i, giving 1 − i); it is stored last, so
  // with equal real parts it stays last whether its imaginary part is the
  // smaller or the larger one.
  struct Case {
    cf first_found, other;
    const char* name;
  } cases[] = {
      {{1.0f, -1.0f}, {1.0f, 2.0f}, "1 - i found first"},
      {{1.0f, 1.0f}, {1.0f, -2.0f}, "1 + i found first"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<cf> a{c.first_found * c.other, -(c.first_found + c.other), 1.0f};
    for (bool polish : {false, true}) {
      SCOPED_TRACE(polish ? "polished" : "not polished");
      int nonconv = 0;
      const std::vector<cf> z = run_zroots(a, polish, nonconv);
      EXPECT_EQ(nonconv, 0);
      EXPECT_EQ(z[0], c.other);
      EXPECT_EQ(z[1], c.first_found);
    }
  }
}

TEST(Zroots, StationaryArPolynomialsConverge) {
  // Characteristic polynomials of stationary AR(2) models with coefficients
  // well above 1. Oracle: the quadratic formula in double on the same
  // single-precision coefficients; the roots are simple and well apart, so
  // the value test leaves them within a few ulps.
  struct Case {
    float c1, c0;  // z^2 + c1·z + c0
    const char* name;
  } cases[] = {
      {-1.8f, 0.9f, "z^2 - 1.8z + 0.9, roots 0.9 +- 0.3i"},
      {1.98f, 0.99f, "z^2 + 1.98z + 0.99, roots -0.99 +- 0.0995i"},
      {-1.9f, 0.9f, "z^2 - 1.9z + 0.9, real roots 1 and 0.9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int nonconv = 0;
    const std::vector<cf> z = run_zroots({c.c0, c.c1, 1.0f}, true, nonconv);
    EXPECT_EQ(nonconv, 0);
    const std::complex<double> disc = std::sqrt(std::complex<double>(double(c.c1) * c.c1 - 4.0 * c.c0));
    const std::complex<double> r1 = (-double(c.c1) - disc) / 2.0, r2 = (-double(c.c1) + disc) / 2.0;
    for (const cf& root : z) {
      const double d = std::min(std::abs(std::complex<double>(root) - r1),
                                std::abs(std::complex<double>(root) - r2));
      EXPECT_LT(d, 1e-6);
    }
    EXPECT_GT(std::abs(std::complex<double>(z[0]) - std::complex<double>(z[1])), 0.1);
  }
}

TEST(Zroots, DegreeLimitMessage) {
  // The working copy holds 201 coefficients: degree 200 is the largest.
  struct Case {
    int m;
    const char* message;
  } cases[] = {
      {201, " m+1  202 > maxm  201 in ZROOTS\n"},
      {250, " m+1  251 > maxm  201 in ZROOTS\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m);
    std::vector<cf> a(static_cast<size_t>(c.m) + 1, 0.0f);
    a[0] = -1.0f;
    a.back() = 1.0f;
    const cf sentinel(7.0f, -7.0f);
    std::vector<cf> roots(static_cast<size_t>(c.m), sentinel);
    MessageUnit console;
    int nonconv = 0;
    zroots(a, c.m, roots, true, nonconv, console);
    EXPECT_EQ(console.text(), c.message);
    EXPECT_EQ(nonconv, 0);
    EXPECT_TRUE(std::all_of(roots.begin(), roots.end(), [&](cf r) { return r == sentinel; }));
  }
}

TEST(Zroots, DegreeTwoHundredIsAccepted) {
  // z^200 − 1: the 200th roots of unity, 0.031 apart; no message, all found.
  // Each lies within the value test's reach, 2e-7·bound/|p'| with
  // bound <= 201 and |p'| = 200 on the unit circle.
  std::vector<cf> a(201, 0.0f);
  a[0] = -1.0f;
  a[200] = 1.0f;
  std::string console_text;
  int nonconv = 0;
  const std::vector<cf> z = run_zroots(a, true, nonconv, &console_text);
  EXPECT_EQ(console_text, "");
  EXPECT_EQ(nonconv, 0);
  std::vector<bool> used(200, false);
  for (const cf& root : z) {
    // Nearest root of unity by the angle; each must be met exactly once.
    const double turn = std::arg(std::complex<double>(root)) / (2.0 * std::numbers::pi) * 200.0;
    const int k = (static_cast<int>(std::lround(turn)) + 200) % 200;
    EXPECT_FALSE(used[static_cast<size_t>(k)]);
    used[static_cast<size_t>(k)] = true;
    EXPECT_LT(std::abs(std::complex<double>(root) - std::polar(1.0, k * 2.0 * std::numbers::pi / 200.0)),
              kAccept * 201.0 / 200.0);
  }
  for (size_t j = 1; j < z.size(); ++j) EXPECT_LE(z[j - 1].real(), z[j].real());
}

// Uniform in [0, 1) from the top 24 bits of the generator, so the cases do
// not depend on the library's distribution algorithms.
double uniform(std::mt19937& gen) { return static_cast<double>(gen() >> 8) * 0x1p-24; }

// Roots of a random real polynomial: conjugate pairs with jittered angles in
// (0, π) and jittered radii around `radius`, plus one real root for an odd
// degree. Pairs sit within ±20% of a slot of width π/npairs, so neighbours
// stay at least 0.6 slot apart in angle.
//
// The slots are listed in golden-ratio order (slot of pair i at the
// fractional part of 0.618·i), not by angle: multiplying neighbours first
// lets the partial products grow towards Π(1 + |r|) and cancel, which in
// double lost every digit of the degree-100 coefficients (measured relative
// errors up to 4e4), while this order keeps each partial product close to
// z^k − c (relative errors below 1e-11, checked in the test).
std::vector<std::complex<double>> random_roots(int degree, double radius, std::uint32_t seed) {
  std::mt19937 gen(seed);
  const int npairs = degree / 2;
  std::vector<std::pair<double, int>> order;
  for (int i = 0; i < npairs; ++i) order.emplace_back(std::fmod(i * 0.6180339887498949, 1.0), i);
  std::sort(order.begin(), order.end());
  std::vector<std::complex<double>> r;
  for (const auto& [key, k] : order) {
    const double theta = std::numbers::pi * (k + 0.5 + 0.4 * (uniform(gen) - 0.5)) / npairs;
    const double rho = radius * (1.0 + 0.1 * (uniform(gen) - 0.5));
    r.push_back(std::polar(rho, theta));
    r.push_back(std::polar(rho, -theta));
  }
  if (degree % 2 == 1) r.push_back((seed % 2 ? -1.0 : 1.0) * radius * (1.0 + 0.1 * (uniform(gen) - 0.5)));
  return r;
}

TEST(Zroots, RandomRealPolynomialsFromKnownRoots) {
  // Each polynomial is Π(z − r) over known roots inside the unit circle,
  // multiplied out in double and rounded to single precision.
  //
  // Check 1 (rounding bound): every root z found satisfies
  // |p(z)| <= 2e-7·Σ|b_j|·|z|^j, evaluated in long double; the roots here
  // have |z| >= 0.45, so a root accepted by laguer's short-step test
  // (|dx| < 1e-9) meets the bound too, since Σ|b_j||z|^j >= |p'(z)|·|z|.
  //
  // Check 2 (known roots): greedy nearest pairing with the known roots.
  // To first order a root moves by δ = (|Δa|·|r|^j summed)/|p'(r)| under
  // coefficient changes, so the tolerance of known root r is
  //   (2^-24·Σ|a_j||r|^j + 2e-7·Σ|b_j||r|^j) / |p'(r)|
  // (rounding of the coefficients to single precision, then the value test)
  // plus the single-precision rounding of the root itself, all doubled for
  // the second-order terms. The case is only meaningful when every
  // tolerance is far below the separation of the roots, which is asserted.
  struct Case {
    int degree;
    double radius;
    std::uint32_t seed;
  } cases[] = {
      {2, 0.5, 11}, {3, 0.9, 12}, {7, 0.7, 13}, {16, 0.95, 14}, {25, 0.8, 15},
      {50, 0.6, 16}, {75, 0.9, 17}, {100, 0.5, 18}, {100, 0.8, 19}, {100, 0.95, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "degree " << c.degree << ", radius " << c.radius << ", seed "
                                    << c.seed);
    const std::vector<std::complex<double>> known = random_roots(c.degree, c.radius, c.seed);
    const std::vector<cf> a = from_roots(known);
    {
      // The double product must be far more accurate than the single
      // precision it is rounded to (half an ulp, 6e-8 relative).
      const auto dbl = product<double>(known);
      const auto exact = product<long double>(known);
      for (size_t j = 0; j < dbl.size(); ++j) {
        const std::complex<double> e(static_cast<double>(exact[j].real()),
                                     static_cast<double>(exact[j].imag()));
        ASSERT_LT(std::abs(dbl[j] - e), 1e-9 * std::abs(e)) << "the product lost accuracy, j = " << j;
      }
    }

    double min_sep = 1e300;
    for (size_t i = 0; i < known.size(); ++i)
      for (size_t j = i + 1; j < known.size(); ++j) min_sep = std::min(min_sep, std::abs(known[i] - known[j]));
    std::vector<double> tol(known.size());
    for (size_t i = 0; i < known.size(); ++i) {
      std::complex<double> dp = 1.0;  // p'(r_i) = Π_{k != i} (r_i − r_k)
      for (size_t k = 0; k < known.size(); ++k)
        if (k != i) dp *= known[i] - known[k];
      const double rr = std::abs(known[i]);
      double coef_sum = 0.0, pw = 1.0;
      for (const cf& aj : a) {
        coef_sum += std::abs(std::complex<double>(aj)) * pw;
        pw *= rr;
      }
      const Value v = value(a, cf(known[i]));
      tol[i] = 2.0 * ((kHalfUlp * coef_sum + kAccept * static_cast<double>(v.bound)) / std::abs(dp) +
                      2.0 * kHalfUlp * rr);
    }
    const double max_tol = *std::max_element(tol.begin(), tol.end());
    ASSERT_LT(max_tol, min_sep / 4) << "the case is too ill-conditioned to pair roots";

    int nonconv = 0;
    const std::vector<cf> z = run_zroots(a, true, nonconv);
    EXPECT_EQ(nonconv, 0);
    std::vector<bool> used(known.size(), false);
    double worst = 0.0;  // largest error as a fraction of its tolerance
    for (const cf& root : z) {
      const Value v = value(a, root);
      EXPECT_LE(std::abs(v.p), kAccept * v.bound) << "root " << root;
      size_t best = known.size();
      double dist = 1e300;
      for (size_t i = 0; i < known.size(); ++i) {
        const double d = std::abs(std::complex<double>(root) - known[i]);
        if (!used[i] && d < dist) {
          dist = d;
          best = i;
        }
      }
      ASSERT_LT(best, known.size());
      used[best] = true;
      EXPECT_LE(dist, tol[best]) << "root " << root << " paired with " << known[best];
      worst = std::max(worst, dist / tol[best]);
    }
    for (size_t j = 1; j < z.size(); ++j) EXPECT_LE(z[j - 1].real(), z[j].real());
    RecordProperty("worst_error_over_tolerance_row_" + std::to_string(&c - cases), std::to_string(worst));
  }
}

}  // namespace
