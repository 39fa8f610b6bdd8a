#include "estimation/stat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/message_unit.h"

namespace {

struct Result {
  float mean = 0, sd = 0, skew = 0, kurt = 0, xmax = 0, xmin = 0;
  std::string messages;
};

// Sentinel for results that must be left untouched.
constexpr float kUntouched = 99.5f;

Result run_stat(const std::vector<float>& x) {
  MessageUnit u;
  Result r;
  r.skew = r.kurt = kUntouched;
  stat(static_cast<int>(x.size()), x, r.mean, r.sd, r.skew, r.kurt, r.xmax, r.xmin, u);
  r.messages = u.text();
  return r;
}

TEST(Stat, OneToFive) {
  // mean 3, SS = 10, sd = √2.5, S3 = 0, S4 = 34: kurtosis 34/(5·2.5²) − 3.
  const Result r = run_stat({1, 2, 3, 4, 5});
  EXPECT_EQ(r.mean, 3.0f);
  EXPECT_EQ(r.sd, static_cast<float>(std::sqrt(2.5)));  // every step exact or correctly rounded
  EXPECT_EQ(r.skew, 0.0f);
  // sd⁴ carries a few rounding errors of √2.5.
  EXPECT_NEAR(r.kurt, -1.912, 1e-6);
  EXPECT_EQ(r.xmax, 5.0f);
  EXPECT_EQ(r.xmin, 1.0f);
  EXPECT_EQ(r.messages, "");
}

TEST(Stat, AgreesWithLongDoubleMoments) {
  // An independent evaluation in long double by the textbook two-pass
  // formulas, on skewed data (exponential) so every moment is non-trivial.
  std::mt19937 gen(77u);
  std::exponential_distribution<double> ex(0.4);
  for (int n : {2, 7, 1000}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    std::vector<float> x(n);
    for (float& v : x) v = static_cast<float>(ex(gen) - 1.0);
    long double m = 0;
    for (float v : x) m += v;
    m /= n;
    long double m2 = 0, m3 = 0, m4 = 0;
    for (float v : x) {
      const long double d = v - m;
      m2 += d * d;
      m3 += d * d * d;
      m4 += d * d * d * d;
    }
    const long double sd = std::sqrt(m2 / (n - 1));
    const Result r = run_stat(x);
    // The results are floats: a relative 1e-6 covers their rounding and
    // the double sums (one-pass SS included) many times over.
    EXPECT_NEAR(r.mean, m, 1e-6 * std::fabs(static_cast<double>(m)) + 1e-7);
    EXPECT_NEAR(r.sd, sd, 1e-6 * sd);
    EXPECT_NEAR(r.skew, m3 / (n * sd * sd * sd), 1e-5);
    EXPECT_NEAR(r.kurt, m4 / (n * sd * sd * sd * sd) - 3, 1e-5);
  }
}

TEST(Stat, SmallVarianceTakesTheSecondPass) {
  // 1000 values 777.77f + k·2⁻¹⁴ with k = (7i mod 5) − 2 cycling through
  // −2 … 2: 2⁻¹⁴ is the float spacing there, so every value and deviation
  // is exact; SS = 200·10·2⁻²⁸ ≈ 7.45e-6 exactly, S3 = 0, S4 = 200·34·2⁻⁵⁶.
  // The one-pass form gives 4.2e-6 here (cancellation in 6e8-sized sums);
  // only the second pass yields the exact value.
  const int n = 1000;
  const double h = std::ldexp(1.0, -14);
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i) x[i] = static_cast<float>(777.77f + ((7 * i) % 5 - 2) * h);
  const double ss = 2000.0 * h * h;
  const double sd = std::sqrt(ss / (n - 1));
  const Result r = run_stat(x);
  EXPECT_EQ(r.mean, 777.77f);
  EXPECT_EQ(r.sd, static_cast<float>(sd));
  EXPECT_EQ(r.skew, 0.0f);
  // A few roundings in sd⁴ and S4.
  EXPECT_NEAR(r.kurt, 6800.0 * h * h * h * h / (n * sd * sd * sd * sd) - 3.0, 1e-6);
  EXPECT_EQ(r.messages, "");
}

TEST(Stat, ZeroVarianceIsReportedAndSdIsMinusOne) {
  struct Case {
    const char* why;
    std::vector<float> x;
  };
  const Case cases[] = {
      {"one value", {2.385f}},
      {"constant, exact one-pass zero", {-4.5f, -4.5f, -4.5f}},
      // 1000 copies of 0.9f: the one-pass SS is +1.1e-13 from rounding; the
      // second pass finds exactly 0 and must not divide by it.
      {"constant up to rounding", std::vector<float>(1000, 0.9f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Result r = run_stat(c.x);
    EXPECT_EQ(r.sd, -1.0f);
    EXPECT_EQ(r.mean, c.x[0]);
    EXPECT_EQ(r.xmax, c.x[0]);
    EXPECT_EQ(r.xmin, c.x[0]);
    EXPECT_EQ(r.skew, kUntouched);
    EXPECT_EQ(r.kurt, kUntouched);
    EXPECT_EQ(r.messages, " Variance  0.00000000E+00 in STAT = 0 & is set = -1\n");
  }
}

TEST(Stat, TiesKeepTheExtremes) {
  struct Case {
    std::vector<float> x;
    float xmax, xmin;
  };
  const Case cases[] = {
      {{2, 5, 5, -1, -1, 3}, 5, -1},
      {{5, 5, -1, 5, -1}, 5, -1},
      {{-1, 2.385f, -1, 2.385f}, 2.385f, -1},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE("case " + std::to_string(k));
    const Result r = run_stat(cases[k].x);
    EXPECT_EQ(r.xmax, cases[k].xmax);
    EXPECT_EQ(r.xmin, cases[k].xmin);
  }
}

// The extremes are those of one scan from x[0] (the last of equal maxima,
// the first of equal minima, a NaN taken by the maximum) at every length,
// whether the lanes of the quick scan or the single scan find them: the sign
// of a zero extreme and the NaNs are where they could differ.
TEST(Stat, ExtremesAreThoseOfOneScan) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::vector<float> x;
  };
  std::vector<Case> cases = {
      {"zeros of both signs, maximum 0", {-3, -0.0f, -2, 0.0f, -1, -0.0f, -5, -4, -2, -1, -6, -7, 0.0f, -1, -0.0f, -2, -3}},
      {"zeros of both signs, minimum 0", {3, 0.0f, 2, -0.0f, 1, 0.0f, 5, 4, 2, 1, 6, 7, -0.0f, 1, 0.0f, 2, 3, 9}},
      {"a NaN in a lane", {1, 2, 3, nan, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
      {"a NaN at the end", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, nan}},
      {"infinities", {1, -inf, 3, 4, inf, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
      {"all equal", std::vector<float>(19, 2.5f)},
  };
  // Zeros of random signs among values all below (or all above) zero, so
  // that a zero is the extreme, in every lane position.
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> pick(0, 3);
  for (float other : {-1.0f, 1.0f})
    for (int len = 1; len <= 40; ++len)
      for (int rep = 0; rep < 4; ++rep) {
        std::vector<float> x;
        for (int i = 0; i < len; ++i) {
          const int k = pick(gen);
          x.push_back(k == 0 ? other : (k == 1 ? -0.0f : (k == 2 ? 0.0f : other * 2)));
        }
        cases.push_back({other < 0 ? "zeros the largest values" : "zeros the smallest values", x});
      }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", length " + std::to_string(c.x.size()));
    float hi = c.x[0], lo = c.x[0];
    for (float v : c.x) {
      if (!(hi > v)) hi = v;
      if (lo > v) lo = v;
    }
    const Result r = run_stat(c.x);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(r.xmax), std::bit_cast<std::uint32_t>(hi));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(r.xmin), std::bit_cast<std::uint32_t>(lo));
  }
}

}  // namespace
