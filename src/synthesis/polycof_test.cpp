// Tests of polycof and the root layout.
#include "synthesis/polycof.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/message_unit.h"
#include "units/workspace.h"

namespace {

using cplx = std::complex<double>;

// Largest order of a run, and the array length the tests lay out into (one
// spare element to see that nothing beyond m is written).
constexpr int kMaxOrder = 20;
constexpr int kLen = kMaxOrder + 1;
// Sentinels no layout produces.
constexpr float kSentinel = -777.25f;
constexpr double kSentinelD = -555.5;
// Half a unit in the sixth decimal: the rounding of the reference table.
constexpr double kSixDecimals = 0.5e-6;
// Relative rounding of a double to single precision: half an ulp.
constexpr double kFloatHalfUlp = 0x1p-24;

struct Layout {
  std::vector<double> mag = std::vector<double>(kLen, kSentinelD);
  std::vector<double> freq = std::vector<double>(kLen, kSentinelD);
  std::vector<cplx> root = std::vector<cplx>(kLen, cplx(kSentinelD, kSentinelD));
  std::vector<float> a = std::vector<float>(kLen, kSentinel);
};

class PolycofTest : public ::testing::Test {
 protected:
  Layout run(int m, float rmag, float rfreq) {
    Layout l;
    layout(m, rmag, rfreq, l.mag, l.freq, l.root, l.a, u);
    return l;
  }
  MessageUnit u;
};

// Reference table of worked examples of the layout (magnitudes, periods
// 2 pi / angle, coefficients, all given to six decimals); a period of 0
// stands for the real root. A second oracle, a straightforward re-derivation
// in Python's complex arithmetic, agrees with every digit.
TEST_F(PolycofTest, WorkedExamples) {
  struct Case {
    int m;
    float rmag, rfreq;
    std::vector<double> mag, period, a;
  } cases[] = {
      {2, 0.9f, 0.1f, {0.9, 0.9}, {10, 10}, {-1.456231, 0.81}},
      {3, 0.9f, 0.1f, {0.9, 0.9, 0.3}, {10, 10, 0}, {-1.756231, 1.246869, -0.243}},
      {4, 0.9f, 0.1f, {0.9, 0.6, 0.9, 0.6}, {10, 20, 10, 20},
       {-2.597498, 2.831949, -1.44867, 0.2916}},
      {5, 0.8f, 0.2f, {0.8, 0.586667, 0.8, 0.586667, 0.195556}, {5, 10, 5, 10, 0},
       {-1.639229, 1.73583, -1.061931, 0.372355, -0.043076}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("m = " + std::to_string(c.m));
    Layout l = run(c.m, c.rmag, c.rfreq);
    for (int k = 0; k < c.m; ++k) {
      SCOPED_TRACE("element " + std::to_string(k));
      // The inputs are floats (0.9f is 0.89999998), hence the float slack.
      EXPECT_NEAR(l.mag[k], c.mag[k], kSixDecimals + kFloatHalfUlp);
      if (c.period[k] == 0) {
        EXPECT_EQ(l.freq[k], kRealRootAngle);
      } else {
        EXPECT_NEAR(2 * std::numbers::pi / l.freq[k], c.period[k], 1e-5);
      }
      // Table rounding plus the rounding of a to single precision (|a| < 4).
      EXPECT_NEAR(l.a[k], c.a[k], kSixDecimals + 4 * kFloatHalfUlp);
    }
    EXPECT_EQ(l.a[c.m], kSentinel);
    EXPECT_EQ(l.mag[c.m], kSentinelD);
  }
  EXPECT_EQ(u.text(), "");
}

// Frequencies at which the roots become purely imaginary (0.25) or real and
// negative (0.5): a = (0, rmag^2) and (2 rmag, rmag^2). a(1) at 0.25 is the
// rounding of cos(pi/2) in double, about 1e-16.
TEST_F(PolycofTest, QuarterAndHalfCycleFrequencies) {
  const float rmag = 0.9f;
  const double r = rmag;
  struct Case {
    float rfreq;
    double a1, a2, tol1;
  } cases[] = {
      {0.25f, 0.0, r * r, 1e-15},
      {0.5f, 2 * r, r * r, 2 * r * kFloatHalfUlp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rfreq " << c.rfreq);
    Layout l = run(2, rmag, c.rfreq);
    EXPECT_NEAR(l.a[0], c.a1, c.tol1);
    EXPECT_NEAR(l.a[1], c.a2, c.a2 * kFloatHalfUlp);
  }
}

// For many orders, magnitudes and frequencies (rmag above 1 as an MA model
// may have): the layout's structure, Vieta's relations a(1) = -sum of roots
// and a(m) = (-1)^m * product of magnitudes, and the polynomial
// 1, a(1 .. m) vanishing at every root. The bound on |P(root)| is the effect
// of rounding each a(j) to single precision, doubled for the double
// arithmetic around it.
TEST_F(PolycofTest, LayoutStructureAndPolynomialVanishesAtRoots) {
  struct Case {
    float rmag, rfreq;
  } cases[] = {{0.9f, 0.1f}, {0.95f, 0.05f}, {0.5f, 0.37f}, {1.5f, 0.15f}, {0.99f, 0.5f}};
  for (const Case& c : cases) {
    for (int m = 2; m <= kMaxOrder; ++m) {
      SCOPED_TRACE(::testing::Message()
                   << "m " << m << " rmag " << c.rmag << " rfreq " << c.rfreq);
      Layout l = run(m, c.rmag, c.rfreq);
      const int h = m / 2;
      double sum = 0, prod = 1;
      for (int k = 0; k < m; ++k) {
        sum += l.root[k].real();
        prod *= l.mag[k];
        EXPECT_NEAR(std::abs(l.root[k]), l.mag[k], 1e-15);
      }
      for (int k = 0; k < h; ++k) {
        EXPECT_LE(l.root[k].imag(), 0.0);
        EXPECT_EQ(l.root[k + h], std::conj(l.root[k]));
        EXPECT_NEAR(l.freq[k], 2 * std::numbers::pi * c.rfreq / (k + 1), 1e-15);
        EXPECT_NEAR(l.mag[k], c.rmag * (1 - k / (0.75 * m)), 1e-15);
        if (k > 0) {
          EXPECT_LT(l.mag[k], l.mag[k - 1]);
        }
      }
      if (m % 2 == 1) {
        EXPECT_EQ(l.root[m - 1], cplx(l.mag[h - 1] / 3, 0));
        EXPECT_EQ(l.freq[m - 1], kRealRootAngle);
        EXPECT_LT(2 * std::numbers::pi / l.freq[m - 1], 0.005);  // prints as 0.00
      }
      EXPECT_NEAR(l.a[0], -sum, std::abs(sum) * kFloatHalfUlp + 1e-14);
      double last = (m % 2 ? -1 : 1) * prod;
      EXPECT_NEAR(l.a[m - 1], last, std::abs(last) * 2 * kFloatHalfUlp);
      for (int k = 0; k < m; ++k) {
        cplx z = l.root[k], p = 1;
        double bound = 0, zpow = 1;
        for (int j = 0; j < m; ++j) p = p * z + static_cast<double>(l.a[j]);
        for (int j = m - 1; j >= 0; --j, zpow *= std::abs(z))
          bound += std::abs(l.a[j]) * kFloatHalfUlp * zpow;
        EXPECT_LE(std::abs(p), 2 * bound + 1e-14) << "root " << k;
      }
      EXPECT_EQ(l.a[m], kSentinel);
    }
  }
  EXPECT_EQ(u.text(), "");
}

// The last pair of the largest order keeps 0.4 of rmag.
TEST_F(PolycofTest, MagnitudesFallToFourTenths) {
  Layout l = run(kMaxOrder, 0.9f, 0.1f);
  EXPECT_NEAR(l.mag[9], 0.4 * 0.9f, 1e-15);
  EXPECT_NEAR(l.mag[19], 0.4 * 0.9f, 1e-15);
}

// Order 1: a(1) = -rmag and zero magnitude and angle, no polycof (no
// message, root untouched); order 0 and below: nothing at all.
TEST_F(PolycofTest, OrdersBelowTwo) {
  Layout one = run(1, 0.7f, 0.1f);
  EXPECT_EQ(one.a[0], -0.7f);
  EXPECT_EQ(one.mag[0], 0.0);
  EXPECT_EQ(one.freq[0], 0.0);
  EXPECT_EQ(one.root[0], cplx(kSentinelD, kSentinelD));
  EXPECT_EQ(one.a[1], kSentinel);
  for (int m : {0, -1}) {
    SCOPED_TRACE(m);
    Layout l = run(m, 0.7f, 0.1f);
    EXPECT_EQ(l.a, Layout().a);
    EXPECT_EQ(l.mag, Layout().mag);
    EXPECT_EQ(l.freq, Layout().freq);
    EXPECT_EQ(l.root, Layout().root);
  }
  EXPECT_EQ(u.text(), "");
}

// polycof on its own, with real roots whose product expands exactly in
// binary: (z-1)(z-2)(z-3) = z^3 - 6z^2 + 11z - 6 and
// (z-0.5)(z+0.25)(z-2) = z^3 - 2.25z^2 + 0.375z + 0.25 (expanded by hand).
TEST_F(PolycofTest, ExpandsRealRootsExactly) {
  struct Case {
    std::vector<cplx> root;
    std::vector<float> a;
  } cases[] = {
      {{1, 2, 3}, {-6, 11, -6}},
      {{0.5, -0.25, 2}, {-2.25f, 0.375f, 0.25f}},
      {{cplx(0, 1), cplx(0, -1)}, {0, 1}},  // z^2 + 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "first root " << c.root[0]);
    const int m = static_cast<int>(c.root.size());
    std::vector<float> a(m + 1, kSentinel);
    polycof(c.root, m, a, u);
    for (int j = 0; j < m; ++j) EXPECT_EQ(a[j], c.a[j]) << "a(" << j + 1 << ")";
    EXPECT_EQ(a[m], kSentinel);
  }
  EXPECT_EQ(u.text(), "");
}

// Failures: fewer than two roots, and work space refused; a is unchanged.
TEST_F(PolycofTest, FailuresWriteTheirMessages) {
  const std::vector<cplx> root = {0.5, 0.25, 0.125};
  struct Case {
    const char* what;
    int m, refuse;
    const char* text;
  } cases[] = {
      {"m = 1", 1, 0, "\n       The number of roots must be greater than 1\n\n"},
      {"m = 0", 0, 0, "\n       The number of roots must be greater than 1\n\n"},
      {"m = -2", -2, 0, "\n       The number of roots must be greater than 1\n\n"},
      {"work space refused", 3, 1, " Unable to allocate work space in polycof\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    u.text().clear();
    std::vector<float> a(4, kSentinel);
    RefuseWork refuse(c.refuse);
    polycof(root, c.m, a, u);
    EXPECT_EQ(refuse.left(), 0);
    EXPECT_EQ(u.text(), c.text);
    EXPECT_EQ(a, std::vector<float>(4, kSentinel));
  }
}

}  // namespace
