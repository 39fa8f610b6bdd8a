// Tests of the AR root table: exact records for models with known roots,
// the period rule, the group layout over two records, the non-convergence
// message and the work-space failure.
#include "reports/out.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "units/fields.h"
#include "units/stop.h"
#include "tests/message_unit.h"
#include "units/unit.h"

namespace {

const std::string kRule = " " + std::string(57, '=') + "\n";

std::string run_out(const std::vector<double>& phi, const std::vector<int>& L, int capacity) {
  MessageUnit u;
  out(phi, L, capacity, static_cast<int>(L.size()), u);
  return u.text();
}

TEST(Out, TablesOfModelsWithKnownRoots) {
  // Expected records written by hand from the roots, which are known in
  // closed form for every row:
  //  - z − 0.5: the root 0.5.
  //  - 0.9·e^(±2πi/12): P(z) = z^2 − 2·0.9·cos(π/6)·z + 0.81, amplitude 0.9,
  //    period 12.
  //  - lags {1, 4}: z^4 + 0.5z^3 + 1/18 = (z^2 + z + 1/3)(z^2 − 0.5z + 1/6)
  //    (the z^2 and z terms cancel: 1/3 + 1/6 − 1/2 = 0, 1/6 − 1/6 = 0);
  //    roots −0.5 ± 0.2887i (amplitude √(1/3) = 0.577, θ = 5π/6, period
  //    2.40) and 0.25 ± 0.3227i (amplitude √(1/6) = 0.408, θ = 0.9117,
  //    period 6.89), the first pair first by real part.
  //  - z + 0.7: a negative real root, period 0 and not 2.
  //  - (z + 0.8)(z − 0.5) = z^2 + 0.3z − 0.4: two real roots, −0.8 first.
  // The capacity is passed as callers do: the exact order, or more.
  struct Case {
    std::vector<double> phi;
    std::vector<int> L;
    int capacity;
    std::string records;
    const char* name;
  } cases[] = {
      {{0.5}, {1}, 1, "  1 -    0.500  \n          0.00  \n", "lag 1, 0.5"},
      {{0.5}, {1}, 101, "  1 -    0.500  \n          0.00  \n", "lag 1, 0.5, larger capacity"},
      {{2.0 * 0.9 * std::cos(std::numbers::pi / 6.0), -0.81},
       {1, 2},
       3,
       "  1 -    0.900    2 -    0.900  \n"
       "         12.00           12.00  \n",
       "pair of period 12"},
      {{-0.5, -1.0 / 18.0},
       {1, 4},
       4,
       "  1 -    0.577    2 -    0.577    3 -    0.408    4 -    0.408  \n"
       "          2.40            2.40            6.89            6.89  \n",
       "lags 1 and 4"},
      {{-0.7}, {1}, 2, "  1 -    0.700  \n          0.00  \n", "negative real root"},
      {{-0.3, 0.4}, {1, 2}, 2, "  1 -    0.800    2 -    0.500  \n          0.00            0.00  \n",
       "two real roots"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run_out(c.phi, c.L, c.capacity), kRule + c.records);
  }
}

TEST(Out, PairCloseToTheRealAxisShowsTheCap) {
  // φ = (1.8, −0.81) rounded to single precision: the discriminant of
  // z^2 − 1.8z + 0.81 becomes slightly negative, a genuine pair
  // 0.9 ± i·√(−disc)/2 whose |Im|/|z| lies between the real-root threshold
  // 1e-4 and sin(2π/10000), so both members print 10000.00. The premise is
  // checked from the rounded coefficients in double.
  const double c1 = static_cast<float>(-1.8), c0 = static_cast<float>(0.81);
  const double disc = c1 * c1 - 4.0 * c0;
  ASSERT_LT(disc, 0.0);
  const double ratio = std::sqrt(-disc) / 2.0 / std::sqrt(c0);
  ASSERT_GT(ratio, 1e-4);
  ASSERT_LT(std::asin(ratio), 2.0 * std::numbers::pi / 10000.0);
  EXPECT_EQ(run_out({1.8, -0.81}, {1, 2}, 2),
            kRule + "  1 -    0.900    2 -    0.900  \n      10000.00        10000.00  \n");
}

TEST(Out, MoreThanSeventyRootsTakeTwoRecords) {
  // z^72 − 0.5: roots 0.5^(1/72)·e^(2πik/72), amplitude 0.990 each. Sorted
  // by real part: the negative real root (k = 36), pairs k = 35 down to 1,
  // the positive real root; members of a pair print alike, so their order
  // does not show. Pair k has period 72/k; the single-precision roots put
  // an error of about 72·1.2e-7 = 1e-5 on it, and none of these lies within
  // 1e-4 of a rounding boundary of two decimals (checked; an odd degree such
  // as 71 has 71/8 = 8.875 exactly on one).
  constexpr int M = 72;
  const double rho = std::pow(0.5, 1.0 / M);
  std::vector<double> amp{rho}, period{0.0};
  for (int k = M / 2 - 1; k >= 1; --k) {
    const double scaled = 100.0 * M / k;
    ASSERT_GT(std::abs(scaled - std::floor(scaled) - 0.5), 0.01) << "k = " << k;
    for (int member = 0; member < 2; ++member) {
      amp.push_back(rho);
      period.push_back(static_cast<double>(M) / k);
    }
  }
  amp.push_back(rho);
  period.push_back(0.0);
  std::string amp_records, period_records;
  for (size_t k = 0; k < amp.size(); ++k) {
    if (k == 70) {
      amp_records += "\n";
      period_records += "\n";
    }
    amp_records += form_i(static_cast<long long>(k) + 1, 3) + " - " + form_f(amp[k], 8, 3) + "  ";
    period_records += "      " + form_f(period[k], 8, 2) + "  ";
  }
  const std::string got = run_out({0.5}, {M}, M + 1);
  EXPECT_EQ(got, kRule + amp_records + "\n" + period_records + "\n");
  // The layout itself: 70 groups of 16 columns, then two.
  EXPECT_EQ(amp_records.find('\n'), 70u * 16u);
  EXPECT_EQ(amp_records.size() - amp_records.find('\n') - 1, 2u * 16u);
}

TEST(Out, NonConvergenceMessageReplacesTheTable) {
  // A coefficient beyond the single-precision range (or NaN) becomes an
  // infinite (NaN) polynomial coefficient, so no iterate can pass the value
  // test and zroots reports non-convergence.
  const std::string message = "\n       No convergence in AR roots calculation\n\n";
  struct Case {
    std::vector<double> phi;
    std::vector<int> L;
    const char* name;
  } cases[] = {
      {{1e39}, {1}, "coefficient 1e39"},
      {{0.5, std::numeric_limits<double>::quiet_NaN()}, {1, 3}, "NaN coefficient"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run_out(c.phi, c.L, c.L.back()), message);
  }
}

TEST(Out, WorkSpaceFailureStops) {
  // A negative capacity is a request no allocation can satisfy; a capacity
  // below the largest lag cannot hold the polynomial.
  struct Case {
    int capacity;
    std::vector<int> L;
    const char* name;
  } cases[] = {
      {-2, {1}, "negative capacity"},
      {2, {1, 3}, "capacity below the largest lag"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageUnit u;
    const std::vector<double> phi(c.L.size(), 0.25);
    EXPECT_THROW(out(phi, c.L, c.capacity, static_cast<int>(c.L.size()), u), Stop);
    EXPECT_EQ(u.text(), " Unable to allocate work space for arrays in out\n");
  }
}

TEST(Out, DegreeLimitMessageGoesToTheConsoleUnit) {
  // Lag 201 exceeds zroots' capacity: its message goes to the console unit
  // when one is given, else to the report; the roots are then the zeroed
  // work space, amplitude and period 0.
  const std::vector<double> phi{0.5};
  const std::vector<int> L{201};
  const std::string message = " m+1  202 > maxm  201 in ZROOTS\n";
  const std::string table_start = kRule + "  1 -    0.000    2 -    0.000  ";

  MessageUnit u, console;
  out(phi, L, 201, 1, u, &console);
  EXPECT_EQ(console.text(), message);
  EXPECT_EQ(u.text().substr(0, table_start.size()), table_start);

  MessageUnit v;
  out(phi, L, 201, 1, v);
  EXPECT_EQ(v.text(), message + u.text());
}

TEST(Rootpolar, AmplitudeAndPeriod) {
  // References: amp = |z|; period = 2π/|atan2(Im, Re)| (computed here in
  // double), capped at 10000, 0 for a real root. The tolerance on a
  // computed period is the effect of rounding Re and Im to single precision
  // (relative 6e-8 in θ) on 2π/θ, far below the 0.005 that F8.2 resolves.
  struct Case {
    std::complex<float> z;
    float amp;
    double period;  // < 0: 2π/|θ| of z itself
    const char* name;
  } cases[] = {
      {{0.5f, 0.0f}, 0.5f, 0.0, "positive real"},
      {{-0.5f, 0.0f}, 0.5f, 0.0, "negative real: 0, not 2"},
      {{0.0f, 0.0f}, 0.0f, 0.0, "zero"},
      {{0.5f, 2e-5f}, 0.5f, 0.0, "noise 4e-5 on a positive real root: 0, not 10000"},
      {{-0.5f, 2e-5f}, 0.5f, 0.0, "noise 4e-5 on a negative real root: 0, not 2"},
      {{0.9f, 3e-4f}, 0.9f, 10000.0, "pair above the threshold, 2π/θ = 18850: capped"},
      {{-0.3f, 0.4f}, 0.5f, -1.0, "pair at 126.9 degrees"},
      {{0.8f * std::cos(static_cast<float>(2.0 * std::numbers::pi / 9000.0)),
        0.8f * std::sin(static_cast<float>(2.0 * std::numbers::pi / 9000.0))},
       0.8f,
       9000.0,
       "pair of period 9000, |Im| = 7e-4·|z|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double expected =
        c.period >= 0.0 ? c.period
                        : 2.0 * std::numbers::pi / std::abs(std::atan2(double(c.z.imag()), double(c.z.real())));
    // A conjugate gets the same amplitude and period.
    for (const std::complex<float> z : {c.z, std::conj(c.z)}) {
      float amp = -1.0f, period = -1.0f;
      rootpolar(z, amp, period);
      EXPECT_FLOAT_EQ(amp, c.amp);
      EXPECT_NEAR(period, expected, 1e-6 * expected + 1e-3);
    }
  }
}

TEST(Rootgroups, ListingFromDoubles) {
  // The simulated listing passes doubles: 2π/(2π/12) = 12.000000000000002
  // prints 12.00; a real root's angle 1e27 gives 2π/1e27 = 6.3e-27, 0.00;
  // 0.9995 is 0.99950000000000005507 in binary and rounds up to 1.000.
  // An empty listing writes nothing.
  struct Case {
    std::vector<double> amp, period;
    std::string records;
    const char* name;
  } cases[] = {
      {{0.9, 0.9, 0.9995},
       {2.0 * std::numbers::pi / (2.0 * std::numbers::pi / 12.0), 12.0, 2.0 * std::numbers::pi / 1e27},
       "  1 -    0.900    2 -    0.900    3 -    1.000  \n"
       "         12.00           12.00            0.00  \n",
       "three roots"},
      {{}, {}, "", "no roots"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageUnit u;
    rootgroups(c.amp, c.period, u);
    EXPECT_EQ(u.text(), c.records);
  }
}

}  // namespace

namespace {

TEST(Out, LargestAmplitudeOfTheTable) {
  // The largest root amplitude handed back is the largest one the table
  // prints: 0.9 for the pair 0.9·e^(±iπ/6) and the real root 0.5 of
  // (z² − 1.8cos(π/6)z + 0.81)(z − 0.5); NaN without convergence.
  const double c = 2 * 0.9 * std::cos(std::numbers::pi / 6);
  struct Case {
    std::vector<double> phi;
    std::vector<int> L;
    double want;
    const char* name;
  } cases[] = {
      {{0.5}, {1}, 0.5, "one real root"},
      {{c + 0.5, -0.81 - 0.5 * c, 0.405}, {1, 2, 3}, 0.9, "pair and real root"},
      {{1e39}, {1}, std::numeric_limits<double>::quiet_NaN(), "no convergence"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    MessageUnit u;
    float maxamp = -1.0f;
    out(k.phi, k.L, k.L.back(), static_cast<int>(k.L.size()), u, nullptr, &maxamp);
    if (std::isnan(k.want)) {
      EXPECT_TRUE(std::isnan(maxamp));
    } else {
      EXPECT_NEAR(maxamp, k.want, 1e-5);  // single-precision roots
    }
  }
}

}  // namespace
