#include "estimation/cdchi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/message_unit.h"

namespace {

class ChiSquare : public ::testing::Test {
 protected:
  MessageUnit u;
};

// Accuracy of the single-precision result: the series and the continued
// fraction stop at a relative change of 3e-7, and the float rounding adds
// 6e-8; 1e-6 covers both with a margin.
constexpr double kProbTol = 1.0e-6;

// Chi-square density, from the C library's lgamma (independent of gammln).
double chi2_pdf(double x, double nu) {
  return std::exp((nu / 2 - 1) * std::log(x) - x / 2 - (nu / 2) * std::log(2.0) -
                  std::lgamma(nu / 2));
}

TEST_F(ChiSquare, MatchesPublishedPercentagePoints) {
  // Abramowitz & Stegun, Handbook of Mathematical Functions, Table 26.8
  // (percentage points of the chi-square distribution, six significant
  // figures), at Q = 0.10, 0.05, 0.01, i.e. F = 0.90, 0.95, 0.99. The
  // entries were re-derived to the same six figures with a 40-digit
  // evaluation of the regularised gamma function.
  struct Row { int nu; double x90, x95, x99; };
  const Row rows[] = {
      {1, 2.70554, 3.84146, 6.63490},   {2, 4.60517, 5.99146, 9.21034},
      {3, 6.25139, 7.81473, 11.3449},   {4, 7.77944, 9.48773, 13.2767},
      {5, 9.23636, 11.0705, 15.0863},   {6, 10.6446, 12.5916, 16.8119},
      {7, 12.0170, 14.0671, 18.4753},   {8, 13.3616, 15.5073, 20.0902},
      {9, 14.6837, 16.9190, 21.6660},   {10, 15.9872, 18.3070, 23.2093},
      {11, 17.2750, 19.6751, 24.7250},  {12, 18.5493, 21.0261, 26.2170},
      {13, 19.8119, 22.3620, 27.6882},  {14, 21.0641, 23.6848, 29.1412},
      {15, 22.3071, 24.9958, 30.5779},  {16, 23.5418, 26.2962, 31.9999},
      {17, 24.7690, 27.5871, 33.4087},  {18, 25.9894, 28.8693, 34.8053},
      {19, 27.2036, 30.1435, 36.1909},  {20, 28.4120, 31.4104, 37.5662},
      {21, 29.6151, 32.6706, 38.9322},  {22, 30.8133, 33.9244, 40.2894},
      {23, 32.0069, 35.1725, 41.6384},  {24, 33.1962, 36.4150, 42.9798},
      {25, 34.3816, 37.6525, 44.3141},  {26, 35.5632, 38.8851, 45.6417},
      {27, 36.7412, 40.1133, 46.9629},  {28, 37.9159, 41.3371, 48.2782},
      {29, 39.0875, 42.5570, 49.5879},  {30, 40.2560, 43.7730, 50.8922},
  };
  for (const Row& r : rows) {
    const double xs[3] = {r.x90, r.x95, r.x99};
    const double ps[3] = {0.90, 0.95, 0.99};
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE("nu = " + std::to_string(r.nu) + ", x = " + std::to_string(xs[k]));
      const float x = static_cast<float>(xs[k]);
      float prob = -1.0f;
      cdchi(x, static_cast<float>(r.nu), prob, u);
      // The table's x is rounded to six figures and then to float: the
      // probability may move by the density times that rounding.
      const double dx = 0.5 * std::pow(10.0, std::floor(std::log10(xs[k])) - 5) +
                        std::fabs(xs[k]) * 6e-8;
      EXPECT_NEAR(prob, ps[k], chi2_pdf(xs[k], r.nu) * dx + kProbTol);
    }
  }
  EXPECT_EQ(u.text(), "");
}

TEST_F(ChiSquare, NormalQuantilesWithOneDegree) {
  // 1.959964² and 2.575829², the two-sided 5% and 1% normal points; the
  // seven digits move the probability by less than 1e-7.
  struct Case { float x; double p; };
  const Case cases[] = {{3.841459f, 0.95}, {6.634897f, 0.99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x));
    float prob = -1.0f;
    cdchi(c.x, 1.0f, prob, u);
    EXPECT_NEAR(prob, c.p, kProbTol);
  }
}

TEST_F(ChiSquare, AgreesWithClosedForms) {
  // ν = 1: F = erf(√(x/2)); ν = 2: F = 1 − e^(−x/2); ν = 4: F = 1 −
  // e^(−x/2)(1 + x/2). The x values straddle a + 1 = ν/2 + 1, so both the
  // series and the continued fraction are checked.
  const float xs[] = {0.0123f, 0.3f, 1.0f, 2.385f, 2.99f, 3.0f, 4.0f, 7.77f, 15.5f, 40.25f};
  for (float x : xs) {
    const double h = x / 2.0;
    const double want[3] = {std::erf(std::sqrt(h)), 1 - std::exp(-h), 1 - std::exp(-h) * (1 + h)};
    const float nus[3] = {1.0f, 2.0f, 4.0f};
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE("x = " + std::to_string(x) + ", nu = " + std::to_string(nus[k]));
      float prob = -1.0f;
      cdchi(x, nus[k], prob, u);
      if (want[k] < 1e-4) {
        EXPECT_EQ(prob, 0.0f);  // the cut-off of small probabilities
      } else {
        EXPECT_NEAR(prob, want[k], kProbTol);
      }
    }
  }
}

TEST_F(ChiSquare, OneDegreeWithinATenthOfAMillionthOfErfOverTheLagTestRange) {
  // The lag test of the AR fit decides F(t²; 1) > level from
  // erf(√(t²/2)) when the two lie more than 1e-5 apart, over t² in
  // [0.01, 1e4]; it rests on this bound, a hundred times smaller. Swept
  // geometrically, with the floats on either side of the switch from the
  // series to the continued fraction (t²/2 = 1.5) added.
  std::vector<float> xs;
  for (double x = 0.01; x <= 1e4; x *= 1.0005) xs.push_back(static_cast<float>(x));
  for (float x = 2.9999f; x <= 3.0001f; x = std::nextafter(x, 4.0f)) xs.push_back(x);
  xs.push_back(1e4f);
  double worst = 0.0;
  for (float x : xs) {
    float prob = -1.0f;
    cdchi(x, 1.0f, prob, u);
    const double want = std::erf(std::sqrt(static_cast<double>(x / 2.0f)));
    const double miss = std::fabs(static_cast<double>(prob) - want);
    if (!(miss <= 1e-7)) ADD_FAILURE() << "x = " << x << ": " << prob << " vs " << want;
    worst = std::max(worst, miss);
  }
  EXPECT_LE(worst, 1e-7);
  EXPECT_EQ(u.text(), "");
}

TEST_F(ChiSquare, InfiniteStatisticIsCertain) {
  // t over a zero standard error: the lag test must see probability 1, not NaN.
  float prob = -1.0f;
  cdchi(std::numeric_limits<float>::infinity(), 1.0f, prob, u);
  EXPECT_EQ(prob, 1.0f);
  EXPECT_EQ(u.text(), "");
}

TEST_F(ChiSquare, NoDegreesOfFreedom) {
  struct Case { float x; float df; float want; const char* why; };
  const float e = static_cast<float>(std::exp(-1.1925));  // x = 2.385
  const Case cases[] = {
      {1.0e-4f, 0.0f, 1.0f - static_cast<float>(std::exp(-0.5 * 1.0e-4f)), "lowest x"},
      {2.385f, 0.0f, 1.0f - e, "inside"},
      {2.385f, 5.0e-5f, 1.0f - e, "df below the cut-off counts as none"},
      {22.0f, 0.0f, 1.0f - static_cast<float>(std::exp(-11.0)), "x/2 = 11 still exponential"},
      {std::nextafter(22.0f, 30.0f), 0.0f, 1.0f, "just above 22"},
      {100.0f, 0.0f, 1.0f, "far above"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    float prob = -1.0f;
    cdchi(c.x, c.df, prob, u);
    EXPECT_EQ(prob, c.want);
  }
  EXPECT_NE(1.0f - static_cast<float>(std::exp(-11.0)), 1.0f);  // the 22 row tests something
}

TEST_F(ChiSquare, SmallArgumentsAndResultsAreZero) {
  struct Case { float x; float df; const char* why; };
  const Case cases[] = {
      {5.0e-5f, 0.0f, "x below the cut-off, no df"},
      {5.0e-5f, 1.0f, "x below the cut-off, one df"},
      {5.0e-5f, 1000.0f, "x below the cut-off, many df"},
      {std::nextafter(1.0e-4f, 0.0f), 1.0f, "largest float below 1e-4"},
      {0.0f, 3.0f, "x = 0"},
      {0.01f, 10.0f, "P(5, 0.005) = 2.6e-14 is below the cut-off"},
      {1.0e-4f, 2.0f, "P(1, 5e-5) = 5e-5 is below the cut-off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    float prob = -1.0f;
    cdchi(c.x, c.df, prob, u);
    EXPECT_EQ(prob, 0.0f);
  }
  // The same values from gammp itself are not zero: the cut-off acts.
  EXPECT_GT(gammp(5.0f, 0.005f, u), 0.0f);
  EXPECT_EQ(u.text(), "");
}

TEST_F(ChiSquare, SeriesBelowAPlusOneContinuedFractionFromIt) {
  // For these a the two methods round to different floats at x = a + 1 and
  // just below, so the result shows which one gammp took.
  for (float a : {7.3f, 10.0f, 15.0f}) {
    SCOPED_TRACE("a = " + std::to_string(a));
    const float at = a + 1.0f;
    const float below = std::nextafter(at, 0.0f);
    double ser = 0, cf = 0, gln = 0;
    ASSERT_TRUE(gser(ser, a, at, gln, u));
    ASSERT_TRUE(gcf(cf, a, at, gln, u));
    ASSERT_NE(static_cast<float>(ser), static_cast<float>(1.0 - cf));
    EXPECT_EQ(gammp(a, at, u), static_cast<float>(1.0 - cf));
    ASSERT_TRUE(gser(ser, a, below, gln, u));
    ASSERT_TRUE(gcf(cf, a, below, gln, u));
    ASSERT_NE(static_cast<float>(ser), static_cast<float>(1.0 - cf));
    EXPECT_EQ(gammp(a, below, u), static_cast<float>(ser));
  }
}

TEST_F(ChiSquare, SeriesAndContinuedFractionSumToOne) {
  // P + Q = 1 where both converge (near x = a + 1); each is accurate to
  // about 3e-7 relative.
  struct Case { float a, x; };
  const Case cases[] = {{0.5f, 1.2f}, {2.385f, 3.0f}, {4.0f, 5.5f}, {12.5f, 13.0f}, {30.0f, 31.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("a = " + std::to_string(c.a) + ", x = " + std::to_string(c.x));
    double p = 0, q = 0, gln1 = 0, gln2 = 0;
    ASSERT_TRUE(gser(p, c.a, c.x, gln1, u));
    ASSERT_TRUE(gcf(q, c.a, c.x, gln2, u));
    EXPECT_NEAR(p + q, 1.0, kProbTol);
    EXPECT_EQ(gln1, gammln(c.a));
    EXPECT_EQ(gln2, gammln(c.a));
  }
}

TEST(Gammln, AgreesWithLgamma) {
  // The Lanczos approximation with these six terms has a relative error
  // below 2e-10 in ln Γ's argument range x > 0 (Press et al., §6.1); an
  // absolute bound is used near the zeros of ln Γ at 1 and 2.
  for (double x : {0.001, 0.5, 1.0, 1.5, 2.0, 2.385, 10.0, 33.3, 171.6, 1.0e4}) {
    SCOPED_TRACE("x = " + std::to_string(x));
    const double want = std::lgamma(x);
    EXPECT_NEAR(gammln(x), want, 2e-10 * std::max(1.0, std::fabs(want)));
  }
}

TEST_F(ChiSquare, MessagesAndResultsOfEveryFailure) {
  constexpr float kUntouched = -7.0f;
  {
    SCOPED_TRACE("negative x");
    float prob = kUntouched;
    cdchi(-1.5f, 1.0f, prob, u);
    EXPECT_EQ(prob, kUntouched);
  }
  {
    SCOPED_TRACE("negative df");
    float prob = kUntouched;
    cdchi(2.0f, -2.0f, prob, u);
    EXPECT_EQ(prob, kUntouched);
  }
  EXPECT_TRUE(std::isnan(gammp(0.0f, 1.0f, u)));
  EXPECT_TRUE(std::isnan(gammp(1.0f, -0.25f, u)));
  double v = 42.0, gln = 0.0;
  EXPECT_FALSE(gser(v, 1.0f, -0.25f, gln, u));
  // Slow convergence: for x ≈ a the series terms shrink only like
  // e^(−n²/2a) and the fraction needs about √a steps.
  EXPECT_FALSE(gser(v, 1.0e6f, 1.0e6f, gln, u));
  EXPECT_FALSE(gcf(v, 1.0e8f, 1.0e8f, gln, u));
  EXPECT_EQ(v, 42.0);  // no value produced by the failures
  {
    SCOPED_TRACE("gammp after a failed series or fraction");
    EXPECT_TRUE(std::isnan(gammp(1.0e6f, 1.0e6f, u)));
    float prob = kUntouched;
    cdchi(2.0e8f, 2.0e8f, prob, u);
    EXPECT_TRUE(std::isnan(prob));
  }
  EXPECT_EQ(u.text(),
            " x in cdchi  -1.50000000 is not positive\n"
            " df  -2.00000000 value is not positive in call to cdchi\n"
            " Bad argument in gammp\n"
            " Bad argument in gammp\n"
            " x < 0 in gser\n"
            " a =  1000000.00 too large, ITMAX too small in gser\n"
            " a =  100000000. too large, ITMAX too small in gcf\n"
            " a =  1000000.00 too large, ITMAX too small in gser\n"
            " a =  100000000. too large, ITMAX too small in gcf\n");
}

TEST_F(ChiSquare, SeriesAtZeroIsZero) {
  double v = 42.0, gln = 0.0;
  EXPECT_TRUE(gser(v, 2.5f, 0.0f, gln, u));
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(gammp(2.5f, 0.0f, u), 0.0f);
  EXPECT_EQ(u.text(), "");
}

}  // namespace
