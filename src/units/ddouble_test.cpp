#include "units/ddouble.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each case's exact result is known in binary: the error terms must be the
// exact remainders, not approximations of them.
TEST(Ddouble, TwoSumAndTwoProdAreExact) {
  // 2^53 + 1 is not a double: the sum rounds to 2^53, the error is 1.
  const Ddouble s = dd_two_sum(0x1p53, 1.0);
  EXPECT_EQ(s.hi, 0x1p53);
  EXPECT_EQ(s.lo, 1.0);
  // (2^27 + 1)² = 2^54 + 2^28 + 1: the product rounds to 2^54 + 2^28.
  const Ddouble p = dd_two_prod(134217729.0, 134217729.0);
  EXPECT_EQ(p.hi, 0x1p54 + 0x1p28);
  EXPECT_EQ(p.lo, 1.0);
  // (1 + 2^-52)(1 − 2^-52) = 1 − 2^-104: rounds to 1, error −2^-104.
  const Ddouble q = dd_two_prod(1.0 + 0x1p-52, 1.0 - 0x1p-52);
  EXPECT_EQ(q.hi, 1.0);
  EXPECT_EQ(q.lo, -0x1p-104);
  // Dekker's halves rebuild the value and multiply exactly with a float.
  const double v = 0.1;
  const Ddouble h = dd_split(v);
  EXPECT_EQ(h.hi + h.lo, v);
  const float x = 1.2345678f;
  EXPECT_EQ(dd_two_prod(h.hi, x).lo, 0.0);
  EXPECT_EQ(dd_two_prod(h.lo, x).lo, 0.0);
}

// Relations that hold to the format's 2^-104 or so, where double alone
// keeps only 2^-53.
TEST(Ddouble, ArithmeticHoldsAbout106Bits) {
  const Ddouble third = Ddouble{1.0, 0.0} / Ddouble{3.0, 0.0};
  const Ddouble one = third * Ddouble{3.0, 0.0};
  EXPECT_LE(std::fabs((one - Ddouble{1.0, 0.0}).hi), 0x1p-104);
  // (a + b) − a gives b back, b far below a's last bit.
  const Ddouble a{1.0, 0.0}, b{0x1p-70, 0.0};
  const Ddouble back = (a + b) - a;
  EXPECT_EQ(back.hi, 0x1p-70);
  // A product of two double-doubles with both low parts: (1 + 2^-60)² =
  // 1 + 2^-59 + 2^-120, held as hi 1, lo 2^-59 to the format's precision.
  const Ddouble sq = Ddouble{1.0, 0x1p-60} * Ddouble{1.0, 0x1p-60};
  EXPECT_EQ(sq.hi, 1.0);
  EXPECT_NEAR(sq.lo, 0x1p-59, 0x1p-105);
  // A double-double times a double (the widened float of the kernels).
  const Ddouble t = Ddouble{1.0, 0x1p-60} * 3.0;
  EXPECT_EQ(t.hi, 3.0);
  EXPECT_EQ(t.lo, 3 * 0x1p-60);
}

// A thousand terms each below the leading sum's last bit: a plain double
// sum loses them all, the compensated sum keeps them exactly.
TEST(Ddouble, CompensatedSumKeepsTermsBelowTheLastBit) {
  DdSum s;
  double plain = 1.0;
  s.add({1.0, 0.0});
  for (int i = 0; i < 1000; ++i) {
    s.add({0x1p-60, 0.0});
    plain += 0x1p-60;
  }
  EXPECT_EQ(plain, 1.0);
  // 1 + 1000·2^-60 = (1 + 1024·2^-60) − 24·2^-60, the first the nearest
  // double.
  const Ddouble v = s.value();
  EXPECT_EQ(v.hi, 1.0 + 1024 * 0x1p-60);
  EXPECT_EQ(v.lo, -24 * 0x1p-60);
}

}  // namespace
