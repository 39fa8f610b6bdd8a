#include "estimation/lagsum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "estimation/cdchi.h"
#include "estimation/port.h"
#include "tests/message_unit.h"

namespace {

// The documented order of one lag's sum: eight partials (i mod 8) over the
// first 8·⌊len/8⌋ origins, added in order, then the remainder.
double reference(const std::vector<double>& w, std::size_t len, std::size_t k) {
  double lane[8] = {};
  const std::size_t body = len - len % 8;
  for (std::size_t i = 0; i < body; ++i) lane[i % 8] += w[i] * w[i + k];
  double tail = 0.0;
  for (std::size_t i = body; i < len; ++i) tail += w[i] * w[i + k];
  double sum = 0.0;
  for (double v : lane) sum += v;
  return sum + tail;
}

// Every grouping of the lags (by eights, by sweeps, one by one, shortened
// at the end of the data) must give each lag exactly the sum of the
// documented order, added to what s held.
TEST(Lagsums, EachLagIsTheEightLaneSumWhateverTheGrouping) {
  struct Case {
    std::size_t len, avail;
    int k0, nk;
    const char* why;
  };
  const Case cases[] = {
      {4096, 4196, 1, 100, "the autocovariances of a chunk: lags eight apart, then sweeps"},
      {2048, 2679, 1, 631, "the whiteness test of a long series"},
      {1000, 1000, 0, 1, "lag 0, the sum of squares"},
      {2048, 2100, 1, 120, "the last chunk: lags past 52 shortened"},
      {37, 60, 1, 70, "a short remainder; lags from 60 on have no products"},
      {3, 3, 1, 5, "fewer values than a vector"},
  };
  std::mt19937 gen(5u);
  std::normal_distribution<float> nd;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Float values widened to double, so that both entry points apply.
    std::vector<double> w(c.avail);
    for (double& v : w) v = nd(gen);
    const std::vector<double> start(static_cast<std::size_t>(c.nk), 0.25);
    std::vector<double> rounded = start, exact = start;
    lagsums(w.data(), c.len, c.avail, c.k0, c.nk, rounded.data());
    lagsums_of_floats(w.data(), c.len, c.avail, c.k0, c.nk, exact.data());
    for (int j = 0; j < c.nk; ++j) {
      const std::size_t k = static_cast<std::size_t>(c.k0 + j);
      const double want = k >= c.avail ? 0.25 : 0.25 + reference(w, std::min(c.len, c.avail - k), k);
      ASSERT_EQ(rounded[static_cast<std::size_t>(j)], want) << "lag " << k;
      ASSERT_EQ(exact[static_cast<std::size_t>(j)], want) << "lag " << k;
    }
  }
}

// The whiteness test over several chunks, against its statistic summed
// plainly in long double.
TEST(Port, LongSeriesMatchesThePlainStatistic) {
  for (int m : {5000, 4096 + 17, 70001}) {
    SCOPED_TRACE("m = " + std::to_string(m));
    std::mt19937 gen(static_cast<unsigned>(m));
    std::normal_distribution<float> nd;
    std::vector<float> z(static_cast<std::size_t>(m));
    float prev = 0;
    for (float& v : z) v = prev = 0.02f * prev + nd(gen);
    const int K = portlags(m, 0.40000001f);
    long double Q = 0;
    for (int k = 1; k <= K; ++k) {
      long double s = 0;
      for (int i = 0; i + k < m; ++i) s += static_cast<long double>(z[i]) * z[i + k];
      Q += s * s / (m - k);
    }
    MessageUnit u;
    float want = 0;
    cdchi(static_cast<float>(Q), static_cast<float>(K), want, u);
    float pval = 0;
    port(z, m, 0.40000001f, pval, u);
    EXPECT_NEAR(pval, 1.0f - want, 1e-6f);
    EXPECT_EQ(u.text(), "");
  }
}

}  // namespace
