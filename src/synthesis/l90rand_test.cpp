// Tests of l90rand and its per-value transformations.
#include "synthesis/l90rand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "tests/message_unit.h"
#include "units/workspace.h"

namespace {

// Count of values for the moment and histogram checks: large enough that
// five standard errors of the mean are below 0.016.
constexpr int kMany = 100000;
// Width of the acceptance band, in standard errors: wide enough that a
// correct generator essentially never fails (GSL flags a bin only beyond
// five), narrow enough to catch a wrong scale or shift.
constexpr double kSigmas = 5.0;
// A seed of the tests' own, different from the fixed reseed value.
constexpr std::uint64_t kTestSeed = 20261215;
// Sentinel that no code produces, to see untouched elements.
constexpr float kSentinel = -777.25f;

struct Moments {
  double mean, var;
};

Moments moments(const std::vector<float>& x) {
  double s = 0, ss = 0;
  for (float v : x) s += v;
  double mean = s / x.size();
  for (float v : x) ss += (v - mean) * (v - mean);
  return {mean, ss / (x.size() - 1)};
}

// Reference sequence of a code, re-derived from a twin generator with the
// documented order of consumption and the exposed transformations.
std::vector<float> reference(char code, int n, Uniform& g) {
  std::vector<float> x(n);
  if (code == 'g' || code == 'l') {
    for (float& v : x) {
      float u1, u2;
      do {
        u1 = g.draw();
        u2 = g.draw();
      } while (!l90rand_step::polar(u1, u2, v));
    }
    if (code == 'l')
      for (float& v : x) v = static_cast<float>(std::exp(static_cast<double>(v)));
    return x;
  }
  g.fill(x);
  for (float& v : x) {
    switch (code) {
      case 'u': v = l90rand_step::uniform(v); break;
      case 'e': v = l90rand_step::exponential(v); break;
      case 'd': v = l90rand_step::laplace(v, g.draw()); break;
      case 's': v = l90rand_step::spike(v, g.draw()); break;
    }
  }
  return x;
}

class L90randTest : public ::testing::Test {
 protected:
  MessageUnit u;
  Uniform rng;
};

// Mean and variance of 10^5 values of each standardised code, and of the log
// normal, against the moments of the distribution. The standard error of the
// sample variance is sqrt((mu4 - var^2) / N), mu4 the central fourth moment.
TEST_F(L90randTest, SampleMomentsMatchTheDistribution) {
  const double e = std::numbers::e;
  struct Case {
    char code;
    double mean, var, mu4;
    const char* source;
  } cases[] = {
      {'g', 0, 1, 3, "standard normal, mu4 = 3"},
      {'u', 0, 1, 9.0 / 5.0, "uniform on [-sqrt3, sqrt3): mu4 = (sqrt3)^4 / 5"},
      {'e', 0, 1, 9, "exponential(1) - 1: mu4 = 9"},
      {'d', 0, 1, 6, "Laplace, scale b = 1/sqrt2: mu4 = 24 b^4 = 6"},
      // Johnson, Kotz & Balakrishnan, Continuous Univariate Distributions 1,
      // ch. 14: mean e^(1/2), variance e(e-1), kurtosis e^4+2e^3+3e^2-3.
      {'l', std::sqrt(e), e * (e - 1),
       e * (e - 1) * e * (e - 1) * (e * e * e * e + 2 * e * e * e + 3 * e * e - 3),
       "log normal (0, 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("code ") + c.code + ": " + c.source);
    std::vector<float> x(kMany);
    rng.seed(kTestSeed);
    l90rand(kMany, x, c.code, 'n', rng, u);
    Moments m = moments(x);
    EXPECT_NEAR(m.mean, c.mean, kSigmas * std::sqrt(c.var / kMany));
    EXPECT_NEAR(m.var, c.var, kSigmas * std::sqrt((c.mu4 - c.var * c.var) / kMany));
  }
  EXPECT_EQ(u.text(), "");
}

// Each code consumes the uniforms in its documented order: the values equal
// those re-derived from a twin generator, and both generators end in the
// same state (the next uniform agrees).
TEST_F(L90randTest, ConsumesUniformsInTheDocumentedOrder) {
  constexpr int n = 997;
  for (char code : {'g', 'l', 'u', 'e', 'd', 's'}) {
    SCOPED_TRACE(std::string("code ") + code);
    Uniform twin;
    twin.seed(kL90randSeed);
    std::vector<float> want = reference(code, n, twin);
    std::vector<float> x(n);
    rng.seed(kTestSeed);  // replaced by the reseed flag
    l90rand(n, x, code, 'y', rng, u);
    EXPECT_EQ(x, want);
    EXPECT_EQ(rng.draw(), twin.draw());
  }
  EXPECT_EQ(u.text(), "");
}

// With the reseed flag 'y' two calls give the same values; with 'n' the next
// call continues the stream and differs.
TEST_F(L90randTest, ReseedFlagMakesCallsReproducible) {
  constexpr int n = 50;
  for (char code : {'g', 'l', 'u', 'e', 'd'}) {
    SCOPED_TRACE(std::string("code ") + code);
    std::vector<float> first(n), again(n), next(n);
    l90rand(n, first, code, 'y', rng, u);
    l90rand(n, next, code, 'n', rng, u);
    l90rand(n, again, code, 'y', rng, u);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, next);
  }
}

// The log normal code is exp of the gaussian code's stored values.
TEST_F(L90randTest, LogNormalIsExpOfGaussian) {
  constexpr int n = 2000;
  std::vector<float> g(n), l(n);
  l90rand(n, g, 'g', 'y', rng, u);
  l90rand(n, l, 'l', 'y', rng, u);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(l[i], 0.0f);
    EXPECT_EQ(l[i], static_cast<float>(std::exp(static_cast<double>(g[i]))));
  }
}

// Range and symmetry checks over many values.
TEST_F(L90randTest, RangesAndSignBalance) {
  const float s3 = 1.7320508f;  // sqrt(3) in single precision
  std::vector<float> x(kMany);
  l90rand(kMany, x, 'u', 'y', rng, u);
  for (float v : x) ASSERT_TRUE(v >= -s3 && v < s3) << v;

  // Laplace: a positive value has probability 1/2, standard deviation of the
  // count sqrt(N)/2.
  l90rand(kMany, x, 'd', 'y', rng, u);
  int positive = 0;
  for (float v : x) positive += v > 0;
  EXPECT_NEAR(positive, kMany / 2.0, kSigmas * std::sqrt(kMany) / 2);

  // Spikes: probability 0.01 each (binomial), heights in [0, 10).
  l90rand(kMany, x, 's', 'y', rng, u);
  int spikes = 0;
  for (float v : x) {
    ASSERT_TRUE(v >= 0.0f && v < 10.0f) << v;
    spikes += v != 0.0f;
  }
  EXPECT_NEAR(spikes, 0.01 * kMany, kSigmas * std::sqrt(kMany * 0.01 * 0.99));
}

// Histogram of 10^5 gaussian values in bins of width 0.5 over [-3, 3] plus
// two tails, against the normal probabilities; a bin is flagged only beyond
// five binomial standard deviations.
TEST_F(L90randTest, GaussianHistogramMatchesNormalProbabilities) {
  constexpr double lo = -3.0, width = 0.5;
  constexpr int inner = 12;
  std::vector<float> x(kMany);
  rng.seed(kTestSeed);
  l90rand(kMany, x, 'g', 'n', rng, u);
  std::vector<int> count(inner + 2, 0);  // [0] below lo, [inner+1] above
  for (float v : x) {
    int b = v < lo ? 0 : static_cast<int>(std::floor((v - lo) / width)) + 1;
    count[std::min(b, inner + 1)]++;
  }
  auto cdf = [](double z) { return 0.5 * std::erfc(-z / std::numbers::sqrt2); };
  for (int b = 0; b < inner + 2; ++b) {
    double a = b == 0 ? -INFINITY : lo + (b - 1) * width;
    double z = b == inner + 1 ? INFINITY : lo + b * width;
    double p = cdf(z) - cdf(a);
    SCOPED_TRACE("bin " + std::to_string(b) + " [" + std::to_string(a) + ", " +
                 std::to_string(z) + ")");
    EXPECT_NEAR(count[b], kMany * p, kSigmas * std::sqrt(kMany * p * (1 - p)));
  }
}

// n <= 0 for every code, and code 'r' for any n: nothing drawn, array as it
// was, no message.
TEST_F(L90randTest, NothingDrawnLeavesArrayAsItWas) {
  struct Case {
    char code;
    int n;
  } cases[] = {{'g', 0}, {'l', 0}, {'u', 0}, {'e', 0}, {'d', 0}, {'s', 0},
               {'r', 0}, {'g', -3}, {'u', -3}, {'r', 5}, {'r', -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("code ") + c.code + " n " + std::to_string(c.n));
    std::vector<float> x(5, kSentinel);
    rng.seed(kTestSeed);
    Uniform twin;
    twin.seed(kTestSeed);
    l90rand(c.n, x, c.code, 'n', rng, u);
    EXPECT_EQ(x, std::vector<float>(5, kSentinel));
    EXPECT_EQ(rng.draw(), twin.draw());
  }
  EXPECT_EQ(u.text(), "");
}

// Only the first n elements are written.
TEST_F(L90randTest, WritesOnlyTheFirstNValues) {
  for (char code : {'g', 'l', 'u', 'e', 'd', 's'}) {
    SCOPED_TRACE(std::string("code ") + code);
    std::vector<float> x(8, kSentinel);
    l90rand(5, x, code, 'y', rng, u);
    EXPECT_EQ(x[5], kSentinel);
    EXPECT_EQ(x[7], kSentinel);
  }
}

// An unknown code: the message with the code character, array unchanged,
// nothing drawn; the reseed still happens, as it comes first.
TEST_F(L90randTest, UnknownCodeWritesMessage) {
  std::vector<float> x(3, kSentinel);
  rng.seed(kTestSeed);
  Uniform twin;
  twin.seed(kTestSeed);
  l90rand(3, x, 'G', 'n', rng, u);
  EXPECT_EQ(u.text(), " Control character in L90RAND is incorrect G\n");
  EXPECT_EQ(x, std::vector<float>(3, kSentinel));
  EXPECT_EQ(rng.draw(), twin.draw());

  u.text().clear();
  twin.seed(kL90randSeed);
  l90rand(3, x, 'x', 'y', rng, u);
  EXPECT_EQ(u.text(), " Control character in L90RAND is incorrect x\n");
  EXPECT_EQ(rng.draw(), twin.draw());
}

// The work pair refused: the message, array unchanged, nothing drawn.
TEST_F(L90randTest, RefusedWorkPairWritesMessage) {
  for (char code : {'g', 'l'}) {
    SCOPED_TRACE(std::string("code ") + code);
    u.text().clear();
    std::vector<float> x(4, kSentinel);
    rng.seed(kTestSeed);
    Uniform twin;
    twin.seed(kTestSeed);
    RefuseWork refuse(1);
    l90rand(4, x, code, 'n', rng, u);
    EXPECT_EQ(refuse.left(), 0);
    EXPECT_EQ(u.text(), " Unable to allocate work space for w in L90rand\n");
    EXPECT_EQ(x, std::vector<float>(4, kSentinel));
    EXPECT_EQ(rng.draw(), twin.draw());
  }
}

// The transformations on exact uniforms, including the floor at 0 and the
// sign boundary 0.5. References computed in double with Python's math module
// and rounded to single precision; tolerance one float ulp at the value,
// allowing a last-bit difference of the library logarithm.
TEST(L90randStep, TransformsExactUniforms) {
  const float above_half = std::nextafter(0.5f, 1.0f);
  const float below_one = 1.0f - 0x1p-24f;  // largest uniform the generator gives
  struct Case {
    const char* what;
    float got, want;
  } cases[] = {
      {"e(0): -ln(1e-16f) - 1", l90rand_step::exponential(0.0f), 35.841362f},
      {"e(1e-20) floored as e(0)", l90rand_step::exponential(1e-20f), 35.841362f},
      {"e(0.5): ln 2 - 1", l90rand_step::exponential(0.5f), -0.30685282f},
      {"d(0, 0.75): -ln(1e-16f)/sqrt2", l90rand_step::laplace(0.0f, 0.75f), 26.050777f},
      {"d(0, 0.25)", l90rand_step::laplace(0.0f, 0.25f), -26.050777f},
      {"d(0.5, 0.5): sign uniform 0.5 is negative", l90rand_step::laplace(0.5f, 0.5f),
       -0.49012908f},
      {"d(0.5, just above 0.5)", l90rand_step::laplace(0.5f, above_half), 0.49012908f},
      {"u(0) = -sqrt3f exactly", l90rand_step::uniform(0.0f), -1.7320508f},
      {"u(0.5) = 0", l90rand_step::uniform(0.5f), 0.0f},
      {"u(0.75) = sqrt3f / 2", l90rand_step::uniform(0.75f), 0.86602539f},
      {"s(0.5, 0.01f): spike at the threshold", l90rand_step::spike(0.5f, 0.01f), 5.0f},
      {"s(0.5, 0): spike", l90rand_step::spike(0.5f, 0.0f), 5.0f},
      {"s(0.5, above 0.01f): none", l90rand_step::spike(0.5f, std::nextafter(0.01f, 1.0f)),
       0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float ulp = std::nextafter(std::fabs(c.want), INFINITY) - std::fabs(c.want);
    EXPECT_NEAR(c.got, c.want, ulp);
  }
  EXPECT_LT(l90rand_step::uniform(below_one), 1.7320508f);
  EXPECT_EQ(l90rand_step::uniform(0.0f), -1.7320508f);
}

// Polar attempts: rejected outside the open unit disc and at S = 0 (no ln 0),
// accepted inside with sqrt(-2 ln S / S)(V1 + V2)/sqrt2 (references from
// Python's math module, rounded to single precision; tolerance one float ulp).
TEST(L90randStep, PolarAttempt) {
  struct Case {
    float u1, u2;
    bool accepted;
    float want;
  } cases[] = {
      {0.5f, 0.5f, false, 0},            // S = 0
      {0.0f, 0.5f, false, 0},            // S = 1 exactly, on the circle
      {0.0f, 0.0f, false, 0},            // S = 2, a corner
      {0.875f, 0.25f, true, 0.12638140f},   // V = (0.75, -0.5), S = 0.8125
      {0.5f, 0.125f, true, -0.75852764f},   // V = (0, -0.75), S = 0.5625
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "U1 " << c.u1 << " U2 " << c.u2);
    float v = kSentinel;
    EXPECT_EQ(l90rand_step::polar(c.u1, c.u2, v), c.accepted);
    if (c.accepted) {
      EXPECT_NEAR(v, c.want, std::nextafter(std::fabs(c.want), INFINITY) - std::fabs(c.want));
    } else {
      EXPECT_EQ(v, kSentinel);
    }
  }
}

}  // namespace
