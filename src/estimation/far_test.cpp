#include "estimation/far.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "estimation/cdchi.h"
#include "tests/message_unit.h"

namespace {

// Sentinels for results that must be left untouched.
constexpr int kNoCount = -77;
constexpr float kNoFloat = -9.5f;

struct Fit {
  std::vector<double> phi;
  std::vector<float> se, e;
  std::vector<int> L;
  float adjr2 = kNoFloat, s = kNoFloat;
  int count = kNoCount, ier = -1;
  std::string messages;
};

Fit run_far(const std::vector<float>& x, int p, float alpha, int n = -1) {
  if (n < 0) n = static_cast<int>(x.size());
  MessageUnit u;
  Fit f;
  const int room = std::max(p, 1);
  f.phi.assign(room, -9.0);
  f.se.assign(room, kNoFloat);
  f.L.assign(room, kNoCount);
  f.e.assign(x.size(), kNoFloat);
  far(x, f.phi, f.se, f.e, f.L, f.adjr2, f.s, n, p, f.count, alpha, f.ier, u);
  f.messages = u.text();
  return f;
}

// x(t) = Σ_j phi[j]·x(t − j − 1) + ε(t), ε standard normal, after a burn-in
// that forgets the zero start; fixed seed, so every run is the same.
std::vector<float> simulate_ar(const std::vector<double>& phi, int n, unsigned seed) {
  constexpr int kBurn = 500;
  std::mt19937 gen(seed);
  std::normal_distribution<double> nd;
  std::vector<double> v(n + kBurn, 0.0);
  for (int t = 0; t < n + kBurn; ++t) {
    double s = nd(gen);
    for (size_t j = 0; j < phi.size(); ++j)
      if (t > static_cast<int>(j)) s += phi[j] * v[t - j - 1];
    v[t] = s;
  }
  return std::vector<float>(v.begin() + kBurn, v.end());
}

// Plain autocovariance sums of the demeaned series in long double.
std::vector<long double> autocov(const std::vector<float>& x, int p) {
  const int n = static_cast<int>(x.size());
  long double m = 0;
  for (float v : x) m += v;
  m /= n;
  std::vector<long double> c(p + 1, 0.0L);
  for (int k = 0; k <= p; ++k)
    for (int t = 0; t + k < n; ++t) c[k] += (x[t] - m) * (x[t + k] - m);
  return c;
}

// Solves the Yule-Walker system Σ_j c(|i−j|)·φ_j = c(i) for the lags in
// `lags` by Gaussian elimination with partial pivoting.
std::vector<double> yule_walker(const std::vector<long double>& c, const std::vector<int>& lags) {
  const int k = static_cast<int>(lags.size());
  std::vector<std::vector<long double>> a(k, std::vector<long double>(k + 1));
  for (int i = 0; i < k; ++i) {
    for (int j = 0; j < k; ++j) a[i][j] = c[std::abs(lags[i] - lags[j])];
    a[i][k] = c[lags[i]];
  }
  for (int col = 0; col < k; ++col) {
    int piv = col;
    for (int r = col + 1; r < k; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[piv][col])) piv = r;
    std::swap(a[col], a[piv]);
    for (int r = col + 1; r < k; ++r) {
      const long double f = a[r][col] / a[col][col];
      for (int j = col; j <= k; ++j) a[r][j] -= f * a[col][j];
    }
  }
  std::vector<double> x(k);
  for (int i = k - 1; i >= 0; --i) {
    long double s = a[i][k];
    for (int j = i + 1; j < k; ++j) s -= a[i][j] * x[j];
    x[i] = static_cast<double>(s / a[i][i]);
  }
  return x;
}

// The pieces of one call of cr followed by passes of ar, for tests that
// look inside the elimination.
struct Passes {
  explicit Passes(const std::vector<float>& series, int maxlag)
      : x(series), n(static_cast<int>(series.size())), p(maxlag), a(p * p), rhs(p), diag(p),
        c(p), work(farwork(p)), phi(p), se(p), e(n), L(p) {
    cr(x, a, rhs, c, work, m, c0, n, p);
    for (int i = 0; i < p; ++i) L[i] = i + 1;
  }
  int pass(int np, float alpha) {
    ar(x, phi, se, e, a, rhs, diag, c, work, n, m, c0, adjr2, s, alpha, ier, L, np, count, u);
    return count;
  }
  std::vector<float> x;
  int n, p;
  std::vector<double> a, rhs, diag, c, work, phi;
  std::vector<float> se, e;
  std::vector<int> L;
  double m = 0, c0 = 0;
  float adjr2 = 0, s = 0;
  int ier = -1, count = kNoCount;
  MessageUnit u;
};

TEST(Far, FirstPassIsTheYuleWalkerSolution) {
  // Oracle: the autocovariances by plain loops in long double and the full
  // Toeplitz system solved by elimination. The double sums of far differ
  // only in their order, so 1e-9 relative to |φ| + 1e-12 covers them.
  struct Case { std::vector<double> phi; int n, p; unsigned seed; };
  const Case cases[] = {{{0.6, -0.3}, 3000, 6, 1u}, {{0.2, 0.0, 0.4}, 9000, 10, 2u}, {{-0.5}, 5000, 1, 3u}};
  for (const Case& cs : cases) {
    SCOPED_TRACE("n = " + std::to_string(cs.n) + ", p = " + std::to_string(cs.p));
    const std::vector<float> x = simulate_ar(cs.phi, cs.n, cs.seed);
    Passes ps(x, cs.p);
    const std::vector<long double> c = autocov(x, cs.p);
    EXPECT_NEAR(ps.c0, static_cast<double>(c[0]), 1e-10 * static_cast<double>(c[0]));
    for (int k = 1; k <= cs.p; ++k)
      EXPECT_NEAR(ps.c[k - 1], static_cast<double>(c[k]), 1e-10 * static_cast<double>(c[0]));
    std::vector<int> all(cs.p);
    for (int k = 0; k < cs.p; ++k) all[k] = k + 1;
    const std::vector<double> yw = yule_walker(c, all);
    ps.pass(cs.p, 0.05f);
    ASSERT_EQ(ps.ier, 0);
    for (int k = 0; k < cs.p; ++k) EXPECT_NEAR(ps.phi[k], yw[k], 1e-9 * std::fabs(yw[k]) + 1e-12);
  }
}

TEST(Far, RecoversALongAr2WithAsymptoticStandardErrors) {
  // φ = (0.6, −0.3), n = 10⁵: the estimates lie within 4 standard errors of
  // the truth, and the standard errors are within 3% of the asymptotic
  // √((1 − φ₂²)/n) (their sampling error is O(1/√n) relative).
  const int n = 100000;
  const std::vector<double> truth{0.6, -0.3};
  const std::vector<float> x = simulate_ar(truth, n, 20240u);
  const Fit f = run_far(x, 2, 0.05f);
  ASSERT_EQ(f.ier, 0);
  ASSERT_EQ(f.count, 2);
  EXPECT_EQ(f.L[0], 1);
  EXPECT_EQ(f.L[1], 2);
  const double se = std::sqrt((1 - truth[1] * truth[1]) / n);
  for (int j = 0; j < 2; ++j) {
    SCOPED_TRACE("lag " + std::to_string(j + 1));
    EXPECT_NEAR(f.phi[j], truth[j], 4 * se);
    EXPECT_NEAR(f.se[j], se, 0.03 * se);
  }
  EXPECT_NEAR(f.s, 1.0, 0.01);  // innovation sd 1, sampling error ~0.002
  EXPECT_EQ(f.messages, "");
}

TEST(Far, OneLagKeptOrDropped) {
  // Kept: an AR(1) with φ = 0.6, t near 24. Dropped: the pattern 1, 1, −1,
  // −1, … has c(1)/c(0) = 1/400, so t ≈ 0.05 and P(|Z| < t) ≈ 0.04.
  struct Case { const char* why; std::vector<float> x; int count; };
  std::vector<float> pattern(400);
  for (int t = 0; t < 400; ++t) pattern[t] = (t / 2) % 2 == 0 ? 1.0f : -1.0f;
  const Case cases[] = {{"kept", simulate_ar({0.6}, 1000, 5u), 1}, {"dropped", pattern, 0}};
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.why);
    const Fit f = run_far(cs.x, 1, 0.05f);
    ASSERT_EQ(f.ier, 0);
    EXPECT_EQ(f.count, cs.count);
    EXPECT_EQ(f.L[0], 1);
    const std::vector<long double> c = autocov(cs.x, 1);
    // One equation: φ = c(1)/c(0), two divisions by √c(0) apart.
    EXPECT_NEAR(f.phi[0], static_cast<double>(c[1] / c[0]), 1e-12);
    // With one lag the adjusted R square is R² itself, R² = 1 − SSE/c(0),
    // SSE about the residual mean over the n − 1 residuals.
    const int n = static_cast<int>(cs.x.size());
    long double s1 = 0, s2 = 0;
    for (int t = 1; t < n; ++t) {
      s1 += f.e[t];
      s2 += static_cast<long double>(f.e[t]) * f.e[t];
    }
    const long double sse = s2 - s1 * s1 / (n - 1);
    EXPECT_EQ(f.e[0], 0.0f);
    EXPECT_NEAR(f.adjr2, static_cast<double>(1 - sse / c[0]), 1e-6);
    EXPECT_NEAR(f.s, std::sqrt(static_cast<double>(sse) / (n - 2)), 1e-6 * f.s);
    // The test statistic from the reported values decides, as in the fit.
    const float t = static_cast<float>(f.phi[0]) / f.se[0];
    MessageUnit u;
    float prob = -1;
    cdchi(t * t, 1.0f, prob, u);
    EXPECT_EQ(prob > 0.95, cs.count == 1);
  }
}

TEST(Far, PassKeepingLagsOneAndTwoOfFive) {
  // AR(2) with φ = (0.5, −0.3): at α = 0.001 the first pass keeps lags 1
  // and 2 only (the fixed seed makes lags 3 to 5 fail), and the rebuilt
  // equations are [[c0, c1], [c1, c0]]·φ = (c1, c2) from the first
  // computation's autocovariances.
  const std::vector<float> x = simulate_ar({0.5, -0.3}, 2000, 8u);
  Passes ps(x, 5);
  ASSERT_EQ(ps.pass(5, 0.001f), 2);
  EXPECT_EQ(ps.L[0], 1);
  EXPECT_EQ(ps.L[1], 2);
  EXPECT_EQ(ps.L[2], 3);  // beyond count: left as it was
  EXPECT_EQ(ps.a[0], ps.c0);
  EXPECT_EQ(ps.a[2], ps.c[0]);  // element (1, 2) with leading dimension 2
  EXPECT_EQ(ps.a[3], ps.c0);
  EXPECT_EQ(ps.rhs[0], ps.c[0]);
  EXPECT_EQ(ps.rhs[1], ps.c[1]);
  ASSERT_EQ(ps.pass(2, 0.001f), 2);
  const std::vector<double> yw = yule_walker(autocov(x, 5), {1, 2});
  for (int j = 0; j < 2; ++j) EXPECT_NEAR(ps.phi[j], yw[j], 1e-9);
  // far runs the same two passes.
  const Fit f = run_far(x, 5, 0.001f);
  ASSERT_EQ(f.ier, 0);
  EXPECT_EQ(f.count, 2);
  EXPECT_EQ(f.phi[0], ps.phi[0]);
  EXPECT_EQ(f.phi[1], ps.phi[1]);
  EXPECT_EQ(f.se[1], ps.se[1]);
  EXPECT_EQ(f.s, ps.s);
}

TEST(Far, LagsOneAndThreeStartTheResidualsAtFour) {
  const std::vector<float> x = simulate_ar({0.5, 0.0, 0.3}, 3000, 13u);
  const Fit f = run_far(x, 3, 0.001f);
  ASSERT_EQ(f.ier, 0);
  ASSERT_EQ(f.count, 2);
  EXPECT_EQ(f.L[0], 1);
  EXPECT_EQ(f.L[1], 3);
  const int n = static_cast<int>(x.size());
  double m = 0;
  for (float v : x) m += v;
  m /= n;
  EXPECT_EQ(f.e[0], 0.0f);
  EXPECT_EQ(f.e[1], 0.0f);
  EXPECT_EQ(f.e[2], 0.0f);
  long double s1 = 0, s2 = 0;
  for (int t = 3; t < n; ++t) {
    const double r = (x[t] - m) - f.phi[0] * (x[t - 1] - m) - f.phi[1] * (x[t - 3] - m);
    EXPECT_NEAR(f.e[t], r, 1e-6 * (1 + std::fabs(r)));  // float rounding of e
    s1 += f.e[t];
    s2 += static_cast<long double>(f.e[t]) * f.e[t];
  }
  // n − 3 residuals, but the residual mean and SSE count n − np = n − 2.
  const long double sse = s2 - s1 * s1 / (n - 2);
  EXPECT_NEAR(f.s, std::sqrt(static_cast<double>(sse) / (n - 3)), 1e-6 * f.s);
  const std::vector<double> yw = yule_walker(autocov(x, 3), {1, 3});
  EXPECT_NEAR(f.phi[0], yw[0], 1e-9);
  EXPECT_NEAR(f.phi[1], yw[1], 1e-9);
}

TEST(Far, EveryLagFailing) {
  // White noise at α = 10⁻⁷: a lag would need |t| > 5.3. The lag list keeps
  // its entries, count is 0 and no message is written.
  std::mt19937 gen(99u);
  std::normal_distribution<double> nd;
  std::vector<float> x(1000);
  for (float& v : x) v = static_cast<float>(nd(gen));
  const Fit f = run_far(x, 4, 1.0e-7f);
  ASSERT_EQ(f.ier, 0);
  EXPECT_EQ(f.count, 0);
  EXPECT_EQ(f.L, (std::vector<int>{1, 2, 3, 4}));
  for (int j = 0; j < 4; ++j) EXPECT_GT(f.se[j], 0.0f);  // the pass's values
  EXPECT_EQ(f.messages, "");
}

TEST(Far, TinyTSquaredFailsEvenAtAlphaOne) {
  // 0, 1, 0, −1 repeated, ending after 0, 1 (n = 402): every lag-1 product
  // has a zero factor, so c(1) comes from the mean alone, −1/402², and
  // t² ≈ 4e-13 < 1e-4: cdchi gives 0, and 0 > 1 − 1 fails.
  std::vector<float> x(402);
  for (int t = 0; t < 402; ++t) x[t] = (t % 2 == 0) ? 0.0f : (t % 4 == 1 ? 1.0f : -1.0f);
  const Fit f = run_far(x, 1, 1.0f);
  ASSERT_EQ(f.ier, 0);
  const float t = static_cast<float>(f.phi[0]) / f.se[0];
  ASSERT_GT(t * t, 0.0f);
  ASSERT_LT(t * t, 1.0e-4f);
  EXPECT_EQ(f.count, 0);
}

TEST(Far, ErrorsAndTheirMessages) {
  struct Case {
    const char* why;
    std::vector<float> x;
    int p, n;
    int ier;
    const char* message;
  };
  const std::vector<float> ten(11, 1.5f), big(100000, 0.5f);
  std::vector<float> ramp(11);
  for (int t = 0; t < 11; ++t) ramp[t] = static_cast<float>(t);
  const Case cases[] = {
      {"p = 0", ramp, 0, 11, 2, " p in AR(p)  0 < 1\n"},
      {"p = -3", ramp, -3, 11, 2, " p in AR(p)  -3 < 1\n"},
      {"p > n/2", ramp, 6, 11, 3, " p in AR(p)  6 > n/2  5 n =  11\n"},
      {"no degrees of freedom", ramp, 1, 2, 5,
       " p in AR(p)  1 leaves no degrees of freedom: n - p - 1 = 0 n =  2\n"},
      // 50000² doubles are 20 GB, beyond the work-space limit.
      {"no work space", big, 50000, 100000, 4, " Unable to allocate work space for arrays in far\n"},
      {"constant series", ten, 3, 11, 1,
       " DCHOLDC failed, A is not positive definite\n pi =  3\n"},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.why);
    const Fit f = run_far(cs.x, cs.p, 0.05f, cs.n);
    EXPECT_EQ(f.ier, cs.ier);
    EXPECT_EQ(f.messages, cs.message);
    EXPECT_EQ(f.count, kNoCount);
    EXPECT_EQ(f.s, kNoFloat);
    EXPECT_EQ(f.adjr2, kNoFloat);
    EXPECT_EQ(f.se[0], kNoFloat);
    EXPECT_EQ(f.e[0], kNoFloat);
  }
}

}  // namespace
