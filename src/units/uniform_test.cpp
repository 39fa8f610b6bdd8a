#include "units/uniform.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The published first output of splitmix64 started at 0, which spreads a
// seed over the generator's state.
TEST(Uniform, SeedMixerIsSplitmix64) { EXPECT_EQ(mix64(0), 0xe220a8397b1dcdafULL); }

// fill keeps the state in registers; it must give exactly the values of
// successive draws and leave the generator where they would.
TEST(Uniform, FillEqualsSuccessiveDraws) {
  for (std::size_t k : {0u, 1u, 7u, 1000u}) {
    SCOPED_TRACE(k);
    Uniform filled, drawn;
    filled.seed(12345);
    drawn.seed(12345);
    std::vector<float> u(k);
    filled.fill(u);
    for (float v : u) EXPECT_EQ(v, drawn.draw());
    EXPECT_EQ(filled.draw(), drawn.draw());
  }
}

TEST(Uniform, SeedRepeatsTheStreamAndValuesStayInUnitInterval) {
  Uniform g;
  g.seed(42);
  std::vector<float> a(100000), b(100000);
  g.fill(a);
  g.seed(42);
  g.fill(b);
  EXPECT_EQ(a, b);
  double sum = 0;
  for (float v : a) {
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
    sum += v;
  }
  EXPECT_NEAR(sum / a.size(), 0.5, 0.005);
  g.seed(43);
  g.fill(b);
  EXPECT_NE(a, b);
}

}  // namespace
