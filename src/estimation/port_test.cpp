#include "estimation/port.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/message_unit.h"

namespace {

// The run's lag exponent 0.4 as a float (0.40000001).
constexpr float kQ = 0.4f;

TEST(Portlags, GrowsSlowlyWithTheLength) {
  // K = nint(m^0.4), the number of lags of the whiteness test, computed by
  // hand for the lengths the runs meet.
  struct Case { int m, K; };
  const Case cases[] = {{10, 3},  {20, 3},  {30, 4},   {50, 5},    {100, 6},   {150, 7},
                        {200, 8}, {300, 10}, {500, 12}, {1000, 16}, {2000, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE("m = " + std::to_string(c.m));
    EXPECT_EQ(portlags(c.m, kQ), c.K);
  }
  // Powers that are exact in float come back unchanged.
  EXPECT_EQ(portlags(4, 0.5f), 2);
  EXPECT_EQ(portlags(9, 0.5f), 3);
  EXPECT_EQ(portlags(100, 0.5f), 10);
  EXPECT_EQ(portlags(7, 1.0f), 7);
}

// Upper tail of the chi-square law with an even number ν of degrees of
// freedom, in closed form: e^(−Q/2)·Σ_{j<ν/2} (Q/2)^j / j!.
double upper_tail_even(double Q, int nu) {
  double term = 1.0, sum = 0.0;
  for (int j = 0; j < nu / 2; ++j) {
    sum += term;
    term *= (Q / 2) / (j + 1);
  }
  return std::exp(-Q / 2) * sum;
}

TEST(Port, UsesKLagsAsDegreesOfFreedom) {
  // m = 100 gives K = 6 and m = 300 gives K = 10, both even, so the
  // p-value has the closed form above. The series is an AR(1) with a
  // weak dependence so that Q lands in the body of the law.
  struct Case { int m, K; double phi; };
  const Case cases[] = {{100, 6, 0.15}, {300, 10, 0.1}, {300, 10, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("m = " + std::to_string(c.m) + ", phi = " + std::to_string(c.phi));
    std::mt19937 gen(2024u + c.m);
    std::normal_distribution<double> nd;
    std::vector<float> z(c.m);
    double prev = 0.0;
    for (float& v : z) v = static_cast<float>(prev = c.phi * prev + nd(gen));
    double Q = 0.0;
    for (int k = 1; k <= c.K; ++k) {
      double s = 0.0;
      for (int i = 0; i + k < c.m; ++i) s += double(z[i]) * z[i + k];
      Q += s * s / (c.m - k);
    }
    MessageUnit u;
    float pval = -1.0f, Qout = -1.0f;
    port(z, c.m, kQ, pval, Qout, u);
    // The statistic handed back is the one the p-value was taken from.
    EXPECT_EQ(Qout, static_cast<float>(Q));
    // Float Q and the 3e-7 accuracy of the incomplete gamma function.
    EXPECT_NEAR(pval, upper_tail_even(static_cast<float>(Q), c.K), 2e-6);
    // With one lag more or less the p-value would differ clearly.
    EXPECT_GT(std::fabs(upper_tail_even(Q, c.K + 2) - pval), 1e-3);
    EXPECT_EQ(u.text(), "");
  }
}

TEST(Port, TinyStatisticGivesPValueOne) {
  struct Case { float scale; const char* why; };
  const Case cases[] = {{0.0f, "all zero"}, {1.0e-3f, "Q near 1e-10"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<float> z(100);
    for (int i = 0; i < 100; ++i) z[i] = c.scale * ((i % 3) - 1.0f);
    MessageUnit u;
    float pval = -1.0f;
    port(z, 100, kQ, pval, u);
    EXPECT_EQ(pval, 1.0f);
  }
}

TEST(Port, LagsBeyondTheSeriesAreLeftOut) {
  // m = 2 with q = 1 asks for K = 2 lags; only lag 1 has a product:
  // Q = (1·3)²/1 = 9 on ν = 2, so pval = e^(−4.5).
  const std::vector<float> z{1.0f, 3.0f};
  MessageUnit u;
  float pval = -1.0f, Q = -1.0f;
  port(z, 2, 1.0f, pval, Q, u);
  EXPECT_EQ(Q, 9.0f);
  EXPECT_NEAR(pval, std::exp(-4.5), 1e-6);
}

}  // namespace
