// Every multiversioned kernel gives the same bits at every processor level
// this machine has: the outputs at each level are compared byte for byte
// with the baseline's, on inputs that reach every path of the versions
// (vector bodies, remainders, the groupings of the lag sums).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "estimation/arsums.h"
#include "estimation/far.h"
#include "estimation/lagsum.h"
#include "estimation/port.h"
#include "estimation/stat.h"
#include "synthesis/argen.h"
#include "synthesis/l90rand.h"
#include "tests/cpu_level_guard.h"
#include "tests/message_unit.h"
#include "units/cpu.h"
#include "units/uniform.h"

namespace {

template <class T>
void append(std::string& bytes, const std::vector<T>& v) {
  bytes.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}
template <class T>
void append(std::string& bytes, const T& x) {
  bytes.append(reinterpret_cast<const char*>(&x), sizeof x);
}

// Runs `kernel` (which returns the bytes of its outputs) at every level the
// machine has and expects each level's bytes to be the baseline's.
void expect_same_at_every_level(const std::function<std::string()>& kernel) {
  CpuLevelGuard guard;
  ASSERT_TRUE(force_cpu_level(CpuLevel::baseline));
  const std::string baseline = kernel();
  ASSERT_FALSE(baseline.empty());
  for (std::size_t i = 1; i < kCpuLevels; ++i) {
    const CpuLevel level = static_cast<CpuLevel>(i);
    if (level > machine_level()) break;
    SCOPED_TRACE(kCpuLevelNames[i]);
    ASSERT_TRUE(force_cpu_level(level));
    const std::string bytes = kernel();
    ASSERT_EQ(bytes.size(), baseline.size());
    EXPECT_TRUE(bytes == baseline) << "first difference at byte "
                                   << std::mismatch(bytes.begin(), bytes.end(), baseline.begin()).first -
                                          bytes.begin();
  }
}

// A stationary AR(2) series of n single-precision values from a fixed seed.
std::vector<float> series(int n, std::uint64_t seed) {
  Uniform g;
  g.seed(seed);
  std::vector<float> x(static_cast<std::size_t>(n));
  float x1 = 0.0f, x2 = 0.0f;
  for (float& v : x) {
    v = 0.6f * x1 - 0.3f * x2 + (g.draw() - 0.5f) * 2.385f;
    x2 = x1;
    x1 = v;
  }
  return x;
}

// Lag sums over lengths with and without a remainder of the eight lanes,
// lag counts that fill every grouping (one by one, 2, 4, 8 and the strided
// blocks of 64) and lags that run past the values available.
TEST(KernelLevels, LagSums) {
  const std::vector<float> x = series(5000, 7);
  std::vector<double> w(x.begin(), x.end()), wd(w);
  for (double& v : wd) v *= 1.0 / 3.0;  // products that are rounded
  struct Case {
    std::size_t len, avail;
    int k0, nk;
  } cases[] = {{4096, 4196, 0, 1},  {4096, 4196, 1, 100}, {1001, 1133, 3, 131},
               {7, 60, 0, 60},      {333, 340, 1, 20},    {4096, 4096, 1, 200}};
  expect_same_at_every_level([&] {
    std::string bytes;
    for (const Case& c : cases)
      for (const std::vector<double>* v : {&w, &wd}) {
        std::vector<double> s(static_cast<std::size_t>(c.nk), 0.25), f(s);
        lagsums(v->data(), c.len, c.avail, c.k0, c.nk, s.data());
        append(bytes, s);
        if (v == &w) {
          lagsums_of_floats(v->data(), c.len, c.avail, c.k0, c.nk, f.data());
          append(bytes, f);
        }
      }
    return bytes;
  });
}

// The whole fit (autocovariances, passes, residuals) and the portmanteau
// statistic built on the lag sums, over lengths around the chunk size.
TEST(KernelLevels, FitAndWhitenessTest) {
  expect_same_at_every_level([] {
    std::string bytes;
    for (const int n : {203, 4096 + 37, 20011})
      for (const int p : {4, 30}) {
        const std::vector<float> x = series(n, static_cast<std::uint64_t>(n + p));
        std::vector<double> phi(static_cast<std::size_t>(p));
        std::vector<float> se(phi.size()), e(x.size());
        std::vector<int> L(phi.size());
        float adjr2 = 0, s = 0, pval = 0, q = 0;
        int count = 0, ier = 0;
        MessageUnit u;
        far(x, phi, se, e, L, adjr2, s, n, p, count, 0.05f, ier, u);
        port(e, n, 0.4f, pval, q, u);
        append(bytes, phi);
        append(bytes, se);
        append(bytes, e);
        append(bytes, L);
        for (const float v : {adjr2, s, pval, q}) append(bytes, v);
        append(bytes, count);
        append(bytes, ier);
        bytes += u.text();
      }
    return bytes;
  });
}

TEST(KernelLevels, Stat) {
  expect_same_at_every_level([] {
    std::string bytes;
    for (const int n : {1, 7, 8, 9, 1001, 100000}) {
      std::vector<float> x = series(n, static_cast<std::uint64_t>(n));
      for (float& v : x) v += 1000.0f;  // the mean matters to every moment
      float out[6] = {};
      MessageUnit u;
      stat(n, x, out[0], out[1], out[2], out[3], out[4], out[5], u);
      for (const float v : out) append(bytes, v);
      bytes += u.text();
    }
    return bytes;
  });
}

TEST(KernelLevels, ArRecursion) {
  expect_same_at_every_level([] {
    std::string bytes;
    const std::vector<float> innov = series(3000, 3);
    for (const int p : {0, 1, 2, 7, 20})
      for (const float sig : {1.5f, 0.0f}) {
        std::vector<float> a(static_cast<std::size_t>(p));
        for (int l = 0; l < p; ++l) a[static_cast<std::size_t>(l)] = 0.3f / static_cast<float>(l + 2) - 0.05f;
        std::vector<float> work(static_cast<std::size_t>(p) + 3000, 0.125f), out(2900);
        MessageUnit u;
        argen(out, innov, work, a, 0.75f, p, 2500, 100, 400, sig, u);
        append(bytes, out);
        append(bytes, work);
      }
    return bytes;
  });
}

TEST(KernelLevels, Innovations) {
  expect_same_at_every_level([] {
    std::string bytes;
    Uniform g;
    g.seed(2024);
    MessageUnit u;
    for (const char code : {'g', 'l', 'u', 'e', 'd', 's'})
      for (const int n : {1, 13, 3001}) {
        std::vector<float> x(static_cast<std::size_t>(n));
        l90rand(n, x, code, 'n', g, u);
        append(bytes, x);
      }
    append(bytes, g.draw());
    bytes += u.text();
    return bytes;
  });
}

// The documented order of the method estimators' sums (arsums.h): eight
// partials (the term's index mod 8) over the first 8·⌊m/8⌋ terms, added in
// order, then the remainder.
double eight_lanes(const std::vector<double>& terms) {
  double lane[8] = {};
  const std::size_t body = terms.size() - terms.size() % 8;
  for (std::size_t i = 0; i < body; ++i) lane[i % 8] += terms[i];
  double tail = 0.0;
  for (std::size_t i = body; i < terms.size(); ++i) tail += terms[i];
  double sum = 0.0;
  for (const double v : lane) sum += v;
  return sum + tail;
}

// Every sum of arsums.h at every level is the plain sum of its terms in
// that order, and the residuals and Burg's errors are those of the plain
// formulas, over lengths below, at and around a multiple of the lanes.
TEST(KernelLevels, MethodSumsAreTheEightLaneSums) {
  CpuLevelGuard guard;
  const std::vector<float> x = series(600, 11);
  const std::vector<double> xd(x.begin(), x.end());
  const double phi[] = {0.7, -0.25, 0.125, 0.05};
  const int L[] = {1, 2, 5, 9};
  const double c = 0.375, kp = -0.6;
  for (std::size_t i = 0; i < kCpuLevels && static_cast<CpuLevel>(i) <= machine_level(); ++i) {
    ASSERT_TRUE(force_cpu_level(static_cast<CpuLevel>(i)));
    for (const std::size_t m : {0, 1, 7, 8, 9, 23, 491}) {
      SCOPED_TRACE(std::string(kCpuLevelNames[i]) + ", m = " + std::to_string(m));
      const float* x0 = x.data() + 9;  // room for the lags
      std::vector<double> plain(x0, x0 + m), sq(m), e(m), r(m), rr(m);
      for (std::size_t t = 0; t < m; ++t) {
        sq[t] = (x0[t] - c) * (x0[t] - c);
        r[t] = x0[t] - c;
        for (int j = 0; j < 4; ++j) r[t] -= phi[j] * x0[static_cast<std::ptrdiff_t>(t) - L[j]];
        rr[t] = r[t] * r[t];
      }
      EXPECT_EQ(sum_of(x0, m), eight_lanes(plain));
      EXPECT_EQ(sum_of(plain.data(), m), eight_lanes(plain));
      EXPECT_EQ(centred_squares(x0, m, c), eight_lanes(sq));
      EXPECT_EQ(ar_residuals(x0, m, phi, L, 4, c, e.data()), eight_lanes(rr));
      EXPECT_TRUE(e == r);
      // Burg's errors of order p = 3 and the sums of order 4, over n = m + 4.
      const std::size_t n = m + 4, p = 3;
      const std::vector<double> f(xd.begin(), xd.begin() + n), b(xd.begin() + 1, xd.begin() + n + 1);
      std::vector<double> fo(n), bo(n), want_f(n), want_b(n), prod, squares;
      for (std::size_t t = p; t < n; ++t) {
        want_f[t] = f[t] - kp * b[t - 1];
        want_b[t] = b[t - 1] - kp * f[t];
      }
      for (std::size_t t = p + 1; t < n; ++t) {
        prod.push_back(want_f[t] * want_b[t - 1]);
        squares.push_back(want_f[t] * want_f[t] + want_b[t - 1] * want_b[t - 1]);
      }
      double num = 0, den = 0;
      burg_step(f.data(), b.data(), fo.data(), bo.data(), n, p, kp, num, den);
      EXPECT_TRUE(fo == want_f && bo == want_b);
      EXPECT_EQ(num, eight_lanes(prod));
      EXPECT_EQ(den, eight_lanes(squares));
      burg_sums(want_f.data(), want_b.data(), n, p + 1, num, den);
      EXPECT_EQ(num, eight_lanes(prod));
      EXPECT_EQ(den, eight_lanes(squares));
    }
  }
}

}  // namespace
