// Tests of argen, the AR(p) recursion.
#include "synthesis/argen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "tests/message_unit.h"
#include "units/uniform.h"

namespace {

// Sentinel no recursion below produces, to see untouched elements.
constexpr float kSentinel = -777.25f;
// Relative rounding of one step's result to single precision.
constexpr double kFloatHalfUlp = 0x1p-24;
// Spare elements after every array, which must stay untouched.
constexpr int kSpare = 3;

class ArgenTest : public ::testing::Test {
 protected:
  MessageUnit u;
};

// Noise-free AR(1) from the start value 1: the generated values are
// phi^k with phi = -a(1). Each step rounds once to single precision, so the
// relative error after k steps is at most k half-ulps; phi = -0.5 and 1 are
// exact. A sig of 0 or below ignores n and the innovations (passed empty).
TEST_F(ArgenTest, FirstOrderDecayFromStartValueOne) {
  // `first`: the first three generated values in decimal; 1e-6 covers
  // 0.9f = 0.89999998 and three roundings.
  struct Case {
    float a1, sig;
    double first[3];
    const char* what;
  } cases[] = {
      {-0.9f, 0.0f, {0.9, 0.81, 0.729}, "rmag 0.9: 1, 0.9, 0.81, 0.729, ..."},
      {-0.9f, -2.5f, {0.9, 0.81, 0.729}, "negative sig acts as 0"},
      {0.5f, 0.0f, {-0.5, 0.25, -0.125}, "phi = -0.5, exact alternating powers"},
      {-1.0f, 0.0f, {1, 1, 1}, "phi = 1, constant"},
  };
  constexpr int nextra = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<float> a = {c.a1};
    std::vector<float> work(1 + 1 + nextra + kSpare, kSentinel);
    std::vector<float> out(nextra + kSpare, kSentinel);
    work[0] = 1.0f;
    argen(out, {}, work, a, 0.0f, 1, 999, 87, nextra, c.sig, u);
    EXPECT_EQ(work[0], 1.0f);
    const double phi = -static_cast<double>(c.a1);
    for (int k = 1; k <= nextra; ++k) {
      SCOPED_TRACE("k = " + std::to_string(k));
      double want = std::pow(phi, k);
      EXPECT_NEAR(work[k], want, std::abs(want) * k * kFloatHalfUlp);
      // S = p = 1: output[j] = work[1 + j], the values after the start value.
      EXPECT_EQ(out[k - 1], work[k]);
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], c.first[k], 1e-6);
    EXPECT_EQ(work[1 + 1 + nextra], kSentinel);
    EXPECT_EQ(out[nextra], kSentinel);
  }
  EXPECT_EQ(u.text(), "");
}

// White noise (all a(l) = 0) shows the index mapping of a noisy run: the
// i-th generated value is level + sig * innov(i), so output[j] =
// work[nskip + j] = level + sig * innov[nskip - p + j]; with nskip = 87 the
// first output is the (88 - p)-th generated value. nskip < p hands out start
// values first. Exact: one double sum of two exact products rounded once.
TEST_F(ArgenTest, BurnInSkipsTheFirstValues) {
  struct Case {
    int p, nskip;
  } cases[] = {{1, 87}, {2, 87}, {3, 87}, {0, 87}, {2, 2}, {2, 0}};
  constexpr int n = 12, nextra = 5;
  constexpr float level = 0.375f, sig = 1.75f;
  Uniform rng;
  rng.seed(42);
  for (const Case& c : cases) {
    SCOPED_TRACE("p " + std::to_string(c.p) + " nskip " + std::to_string(c.nskip));
    const int count = n + nextra;
    std::vector<float> innov(c.nskip + count);
    rng.fill(innov);
    const std::vector<float> a(c.p, 0.0f);
    std::vector<float> work(c.p + c.nskip + count + kSpare, kSentinel);
    for (int l = 0; l < c.p; ++l) work[l] = 100.0f + l;  // start values
    std::vector<float> out(count + kSpare, kSentinel);
    argen(out, innov, work, a, level, c.p, n, c.nskip, nextra, sig, u);
    for (int i = 1; i <= c.nskip + count; ++i) {
      float want = static_cast<float>(level + static_cast<double>(sig) * innov[i - 1]);
      ASSERT_EQ(work[c.p + i - 1], want) << "generated value " << i;
    }
    for (int j = 0; j < count; ++j) {
      ASSERT_EQ(out[j], work[c.nskip + j]) << "output " << j;
      if (c.nskip + j >= c.p) {
        float want = static_cast<float>(level + static_cast<double>(sig) *
                                                    innov[c.nskip - c.p + j]);
        ASSERT_EQ(out[j], want) << "output " << j;
      }
    }
    if (c.nskip == 87) {
      // generated value k sits at work[p + k - 1]
      EXPECT_EQ(out[0], work[c.p + (88 - c.p) - 1]);
    }
    for (int l = 0; l < c.p; ++l) EXPECT_EQ(work[l], 100.0f + l);
    EXPECT_EQ(work[c.p + c.nskip + count], kSentinel);
    EXPECT_EQ(out[count], kSentinel);
  }
  EXPECT_EQ(u.text(), "");
}

// AR(2) x(t) = 1.5 x(t-1) - 0.75 x(t-2) + e(t), a = (-1.5, 0.75), roots
// z = 0.75 +- 0.4330127i (modulus sqrt(0.75)). Its impulse response has the
// closed form psi(k) = (z1^(k+1) - z2^(k+1)) / (z1 - z2) (Box & Jenkins,
// Time Series Analysis, 3.2.4), an oracle independent of the recursion.
// Rounding error of step s reaches step t through psi(t-s), so
// |error(t)| <= 2^-24 sum_s |psi(t-s)| |psi(s)|; the bound is doubled.
TEST_F(ArgenTest, ImpulseResponseMatchesClosedForm) {
  using cplx = std::complex<double>;
  const std::vector<float> a = {-1.5f, 0.75f};
  const cplx z1(0.75, std::sqrt(0.1875)), z2 = std::conj(z1);
  constexpr int p = 2, n = 60, nskip = 2;
  auto psi = [&](int k) { return ((std::pow(z1, k + 1) - std::pow(z2, k + 1)) / (z1 - z2)).real(); };
  std::vector<float> innov(nskip + n, 0.0f);
  innov[0] = 1.0f;  // drives the first generated value, work[p]
  std::vector<float> work(p + nskip + n, 0.0f), out(n);
  argen(out, innov, work, a, 0.0f, p, n, nskip, 0, 1.0f, u);
  for (int k = 0; k < n; ++k) {
    SCOPED_TRACE("psi(" + std::to_string(k) + ")");
    double bound = 0;
    for (int s = 0; s <= k; ++s) bound += std::abs(psi(k - s)) * std::abs(psi(s));
    EXPECT_NEAR(out[k], psi(k), 2 * kFloatHalfUlp * bound);
  }
  // psi(1) = 1.5 and psi(2) = 1.5^2 - 0.75 = 1.5 exactly.
  EXPECT_EQ(out[1], 1.5f);
  EXPECT_EQ(out[2], 1.5f);
}

// The level is added unscaled at every step: from start values at the fixed
// point mu = level / (1 + a(1) + a(2)) the series stays at mu (here
// 0.5 / 0.25 = 2, exact); from zero start values it climbs towards mu.
TEST_F(ArgenTest, LevelHasItsFixedPoint) {
  const std::vector<float> a = {-1.5f, 0.75f};
  constexpr int p = 2, nextra = 200;
  std::vector<float> work(p + p + nextra), out(nextra);
  work[0] = work[1] = 2.0f;
  argen(out, {}, work, a, 0.5f, p, 0, 0, nextra, 0.0f, u);
  for (float v : out) ASSERT_EQ(v, 2.0f);

  std::fill(work.begin(), work.end(), 0.0f);
  argen(out, {}, work, a, 0.5f, p, 0, 0, nextra, 0.0f, u);
  EXPECT_EQ(out[0], 0.5f);  // first step: level alone
  // |z|^200 = 0.75^100, far below the float resolution at 2.
  EXPECT_NEAR(out[nextra - 1], 2.0f, 4 * 2 * kFloatHalfUlp);
  EXPECT_EQ(u.text(), "");
}

// The order limit: p = 50 runs, p = 51 writes the message and touches
// neither output nor work.
TEST_F(ArgenTest, OrderAboveFiftyWritesMessage) {
  struct Case {
    int p;
    const char* text;
  } cases[] = {{50, ""}, {51, " p  51 ARGEN > 50\n"}, {1000, " p  1000 ARGEN > 50\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("p = " + std::to_string(c.p));
    u.text().clear();
    const std::vector<float> a(c.p, 0.0f);
    std::vector<float> work(2 * c.p + 1, kSentinel), out(1, kSentinel);
    argen(out, {}, work, a, 0.25f, c.p, 0, 0, 1, 0.0f, u);
    EXPECT_EQ(u.text(), c.text);
    if (c.p <= kArgenMaxOrder) {
      EXPECT_EQ(out[0], 0.25f);  // all a(l) = 0: the level
    } else {
      EXPECT_EQ(out[0], kSentinel);
      EXPECT_EQ(work, std::vector<float>(2 * c.p + 1, kSentinel));
    }
  }
}

}  // namespace
