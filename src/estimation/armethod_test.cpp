#include "estimation/armethod.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "estimation/arburg.h"
#include "estimation/armle.h"
#include "estimation/arols.h"
#include "estimation/far.h"
#include "estimation/ols.h"
#include "tests/message_unit.h"

namespace {

// x(t) = phi1·x(t−1) + phi2·x(t−2) + e(t) + level, gaussian e, fixed seed.
std::vector<float> ar2(int n, double phi1, double phi2, double level, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> z;
  std::vector<float> x(n);
  double x1 = 0, x2 = 0;
  for (int t = -200; t < n; ++t) {
    const double v = phi1 * x1 + phi2 * x2 + z(gen);
    x2 = x1;
    x1 = v;
    if (t >= 0) x[t] = static_cast<float>(v + level);
  }
  return x;
}

ArFit fitm(const std::vector<float>& x, int k, const char* name, float alpha = 0.05f) {
  ArMethod m;
  EXPECT_TRUE(method_parse(name, m)) << name;
  MessageUnit u;
  ArFit f;
  armethod(x, static_cast<int>(x.size()), k, alpha, m, f, u);
  return f;
}

TEST(ArMethod, NamesOfTheTable) {
  struct Case { const char* name; bool known; };
  const Case cases[] = {{"yw-t", true},   {"ols-t", true},    {"burg-bic", true}, {"mle-aicc", true},
                        {"yw-hqc", true}, {"burg-t", false}, {"mle-t", false},   {"ols", false},
                        {"YW-T", false},  {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArMethod m;
    EXPECT_EQ(method_parse(c.name, m), c.known);
    if (c.known) {
      EXPECT_EQ(method_name(m), c.name);
    }
  }
  EXPECT_EQ(method_names(),
            "yw-t,yw-full,yw-aic,yw-aicc,yw-bic,yw-hqc,ols-t,ols-full,ols-aic,ols-aicc,ols-bic,"
            "ols-hqc,burg-full,burg-aic,burg-aicc,burg-bic,burg-hqc,mle-full,mle-aic,mle-aicc,"
            "mle-bic,mle-hqc");
}

TEST(ArMethod, CriterionFormulas) {
  // llf = −100 on m = 50 observations with kpar = 3.
  struct Case { ArRule rule; double expected; };
  const Case cases[] = {{ArRule::aic, 206.0},
                        {ArRule::aicc, 200.0 + 6.0 * 50.0 / 46.0},
                        {ArRule::bic, 200.0 + 3.0 * std::log(50.0)},
                        {ArRule::hqc, 200.0 + 6.0 * std::log(std::log(50.0))}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(arcriterion(c.rule, -100.0, 50, 3), c.expected);
  EXPECT_TRUE(std::isinf(arcriterion(ArRule::aicc, -100.0, 4, 3)));
  const double ic[] = {3.0, 1.0, 2.0, 1.0};
  EXPECT_EQ(arbest(ic), 1);  // the first of two equal minima
}

TEST(ArOls, AgreesWithTheRegressionOnTheLaggedValues) {
  // Independent oracle: the trend fit's least squares (ols) with the lagged
  // values as its regressors over the same observations.
  const int n = 120, k = 3;
  const std::vector<float> x = ar2(n, 0.6, -0.3, 2.5, 7);
  const ArFit f = fitm(x, k, "ols-full");
  ASSERT_EQ(f.status, kArOk);
  const int m = n - k;
  std::vector<float> y(x.begin() + k, x.end()), X(static_cast<std::size_t>(m) * k), e(m);
  for (int j = 0; j < k; ++j)
    for (int t = 0; t < m; ++t) X[static_cast<std::size_t>(j) * m + t] = x[k + t - j - 1];
  std::vector<double> b(k), V(k * k);
  float adjr2 = 0, icept = 0, s = 0;
  int ier = 0;
  MessageUnit u;
  ols(y, X, b, V, e, adjr2, icept, s, m, k, ier, u);
  ASSERT_EQ(ier, 0);
  for (int j = 0; j < k; ++j) {
    EXPECT_NEAR(f.phi[j], b[j], 1e-6);
    // ols divides SSE by m − p; arstats by m − p − 1 (the intercept).
    EXPECT_NEAR(f.se[j], std::sqrt(V[j * k + j] * (m - k) / (m - k - 1.0)), 1e-5);
  }
  EXPECT_NEAR(f.icept, icept, 1e-4);
}

TEST(ArOls, NestedSumsOfSquaresMatchEachOrdersFit) {
  const int n = 90, k = 5;
  const std::vector<float> x = ar2(n, 1.2, -0.5, -1.0, 11);
  std::vector<double> sse;
  ASSERT_EQ(arolsorders(x, n, k, sse), kArOk);
  for (int p = 0; p <= k; ++p) {
    SCOPED_TRACE("order " + std::to_string(p));
    std::vector<int> L;
    for (int j = 1; j <= p; ++j) L.push_back(j);
    ArFit f;
    ASSERT_EQ(arols(x, n, k + 1, L, f), kArOk);
    EXPECT_NEAR(sse[p], f.sigma2 * (n - k), 1e-9 * sse[0]);
  }
}

// The criteria of yw and burg, made from the lags' cross products, are
// those of each order's own residuals over t = k+1 … n: each order's
// coefficients (yw-full and Burg's recursion stopped at that order) and
// level, its residual sum of squares, its criterion. Near the unit circle,
// with a level far from 0, and at a small n, where the cross products
// cancel most.
// The lag moments of a wider stretch from a narrower one's and the few
// values before it are those made over the wider stretch itself, for
// every order a burg criterion may choose, at a level far from 0.
TEST(ArMethod, WidenedLagMomentsAreThoseOfTheWiderStretch) {
  const int n = 300, k = 10;
  const std::vector<float> x = ar2(n, 1.2, -0.5, 40.0, 9);
  LagMoments narrow, wide, direct;
  lagmoments(x, n, k + 1, k, narrow);
  for (int p = 0; p < k; ++p) {
    SCOPED_TRACE("order " + std::to_string(p));
    lagmoments_widen(x, n, narrow, p + 1, p, wide);
    lagmoments(x, n, p + 1, p, direct);
    ASSERT_TRUE(wide.covers(p + 1, p));
    for (int j = 0; j <= p; ++j) {
      EXPECT_NEAR(wide.means[j], direct.means[j], 1e-12 * std::fabs(direct.means[j]));
      for (int i = 0; i <= p; ++i)
        EXPECT_NEAR(wide.at(i, j), direct.at(i, j), 1e-10 * direct.at(j, j)) << i << ", " << j;
    }
  }
}

TEST(ArMethod, CriteriaOfYwAndBurgAreThoseOfEachOrdersResiduals) {
  struct Case {
    int n, k;
    double phi1, phi2, level;
  };
  const Case cases[] = {{300, 6, 1.2, -0.5, 0.0}, {60, 8, 1.97, -0.9702, 50.0}, {30, 5, 0.5, 0.2, -3.0}};
  for (const Case& c : cases) {
    const std::vector<float> x = ar2(c.n, c.phi1, c.phi2, c.level, 5);
    std::vector<double> kappa;
    double mean = 0;
    ASSERT_TRUE(arburg(x, c.n, c.k, kappa, mean));
    const auto burg = arlevinson(kappa);
    for (const char* name : {"yw-aic", "burg-aicc", "yw-hqc", "burg-bic"}) {
      SCOPED_TRACE(std::string(name) + ", n = " + std::to_string(c.n));
      const ArFit f = fitm(x, c.k, name);
      ASSERT_EQ(f.status, kArOk);
      ArMethod m;
      method_parse(name, m);
      for (int p = 0; p <= c.k; ++p) {
        std::vector<double> phi = p == 0 ? std::vector<double>{} : burg[p - 1];
        if (m.est == ArEstimator::yw && p > 0) phi = fitm(x, p, "yw-full").phi;
        std::vector<int> L;
        double sphi = 0;
        for (int j = 1; j <= p; ++j) {
          L.push_back(j);
          sphi += phi[j - 1];
        }
        std::vector<double> e;
        const double sse = arresid(x, c.n, phi, L, mean * (1 - sphi), c.k + 1, e);
        const double want = arcriterion(m.rule, arcondllf(sse, c.n - c.k), c.n - c.k, p + 1);
        EXPECT_NEAR(f.ic[p], want, 1e-9 * std::fabs(want)) << "order " << p;
      }
    }
  }
}

TEST(ArYw, FullIsTheFirstPassOfTheBuiltInFit) {
  // A strong AR(2): with alpha = 1 every lag of far's first pass is kept
  // (each t² is far above 1e-4), so far's results are the one pass.
  const int n = 200, k = 4;
  const std::vector<float> x = ar2(n, 1.1, -0.6, 0.0, 3);
  const ArFit full = fitm(x, k, "yw-full");
  const ArFit t = fitm(x, k, "yw-t", 1.0f);
  ASSERT_EQ(full.status, kArOk);
  ASSERT_EQ(t.count(), k);
  for (int j = 0; j < k; ++j) {
    EXPECT_EQ(full.phi[j], t.phi[j]);
    EXPECT_EQ(full.se[j], t.se[j]);
  }
}

TEST(ArBurg, FirstPartialAutocorrelationInClosedForm) {
  const std::vector<float> x = {1.5f, -0.25f, 2.0f, 0.75f, -1.0f, 0.5f};
  std::vector<double> kappa;
  double m = 0;
  ASSERT_TRUE(arburg(x, 6, 1, kappa, m));
  double num = 0, den = 0, mean = 3.5 / 6;
  for (int t = 1; t < 6; ++t) {
    num += (x[t] - mean) * (x[t - 1] - mean);
    den += (x[t] - mean) * (x[t] - mean) + (x[t - 1] - mean) * (x[t - 1] - mean);
  }
  EXPECT_NEAR(m, mean, 1e-15);
  EXPECT_NEAR(kappa[0], 2 * num / den, 1e-15);
}

// The exact AR(1) deviance n·ln(S/n) − ln(1 − φ²) at the profiled mean,
// with S = (1 − φ²)(x1 − μ)² + Σ (x(t) − μ − φ(x(t−1) − μ))².
double ar1_deviance(const std::vector<float>& x, double phi, double mu) {
  const int n = static_cast<int>(x.size());
  double S = (1 - phi * phi) * (x[0] - mu) * (x[0] - mu);
  for (int t = 1; t < n; ++t) {
    const double r = x[t] - mu - phi * (x[t - 1] - mu);
    S += r * r;
  }
  return n * std::log(S / n) - std::log(1 - phi * phi);
}

TEST(ArMle, DevianceIsTheExactAr1Likelihood) {
  const std::vector<float> x = ar2(40, 0.7, 0.0, 1.0, 5);
  for (double kappa : {-0.5, 0.3, 0.95}) {
    SCOPED_TRACE(kappa);
    double mu = 0, S = 0;
    const double k1[] = {kappa};
    const double d = armle_deviance(x, 40, k1, mu, S);
    EXPECT_NEAR(d, ar1_deviance(x, kappa, mu), 1e-9);
  }
}

TEST(ArMle, OptimumIsAStationaryPoint) {
  // Order 2 and 3 fits: any small move of κ raises the deviance, and the
  // log-likelihood at the optimum is above the Burg start's.
  const int n = 150;
  const std::vector<float> x = ar2(n, 1.3, -0.7, 4.0, 9);
  for (int p : {2, 3}) {
    SCOPED_TRACE(p);
    std::vector<double> kappa;
    double m = 0;
    ASSERT_TRUE(arburg(x, n, p, kappa, m));
    ArFit f;
    ASSERT_EQ(armle(x, n, p, kappa, f), kArOk);
    double mu = 0, S = 0;
    const double start = armle_deviance(x, n, kappa, mu, S);
    std::vector<double> opt(p);
    // Back from φ to κ: the last coefficient of each order.
    std::vector<std::vector<double>> orders(p);
    orders[p - 1] = f.phi;
    for (int q = p; q > 1; --q) {
      const double kq = orders[q - 1][q - 1];
      orders[q - 2].resize(q - 1);
      for (int j = 1; j < q; ++j)
        orders[q - 2][j - 1] = (orders[q - 1][j - 1] + kq * orders[q - 1][q - j - 1]) / (1 - kq * kq);
    }
    for (int q = 0; q < p; ++q) opt[q] = orders[q][q];
    const double best = armle_deviance(x, n, opt, mu, S);
    EXPECT_LE(best, start);
    EXPECT_NEAR(f.loglik, -0.5 * (best + n * (std::log(2 * std::numbers::pi) + 1)), 1e-9);
    for (int q = 0; q < p; ++q)
      for (double h : {-1e-3, 1e-3}) {
        std::vector<double> moved = opt;
        moved[q] += h;
        EXPECT_GT(armle_deviance(x, n, moved, mu, S), best);
      }
  }
}

TEST(ArMethod, ConstantSeriesIsAFailedFitNotANumber) {
  const std::vector<float> x(60, 3.25f);
  struct Case { const char* name; int status; };
  const Case cases[] = {{"yw-t", kArSingular},     {"yw-bic", kArSingular},  {"ols-t", kArSingular},
                        {"ols-aic", kArSingular},  {"burg-full", kArSingular}, {"mle-bic", kArSingular}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ArFit f = fitm(x, 3, c.name);
    EXPECT_EQ(f.status, c.status);
  }
}

// Series no stationary AR(p) fits: a straight line, a pure sine, a
// repeating 0 0 1 pattern, an alternating ±1. Each method either fits or
// tells its failure (the likelihood of a line or a sine has its maximum on
// the boundary of stationarity, which the optimiser never reaches); no
// coefficient or standard error is ever a NaN or an infinity.
TEST(ArMethod, SeriesOnTheBoundaryFailOrFitNeverANumberLess) {
  const int n = 40, k = 4;
  std::vector<float> line(n), sine(n), third(n), alternate(n);
  for (int t = 0; t < n; ++t) {
    line[t] = static_cast<float>(t);
    sine[t] = std::sin(0.5f * static_cast<float>(t));
    third[t] = t % 3 == 0 ? 1.0f : 0.0f;
    alternate[t] = t % 2 ? 1.0f : -1.0f;
  }
  struct Case {
    const char* what;
    const std::vector<float>& x;
    const char* method;
    int status;
  };
  const Case cases[] = {
      {"line", line, "mle-full", kArNotConverged},  {"line", line, "mle-bic", kArNotConverged},
      {"line", line, "ols-full", kArSingular},       {"line", line, "yw-t", kArOk},
      {"sine", sine, "mle-full", kArNotConverged},   {"sine", sine, "burg-bic", kArOk},
      {"0 0 1", third, "mle-aic", kArNotConverged},  {"0 0 1", third, "ols-bic", kArSingular},
      {"0 0 1", third, "yw-bic", kArOk},             {"±1", alternate, "burg-full", kArSingular},
      {"±1", alternate, "mle-hqc", kArSingular},     {"±1", alternate, "yw-t", kArOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + c.method);
    const ArFit f = fitm(c.x, k, c.method);
    EXPECT_EQ(f.status, c.status);
    for (double v : f.phi) EXPECT_TRUE(std::isfinite(v));
    for (double v : f.se) EXPECT_TRUE(std::isfinite(v));
  }
}

// The methods of one series sharing their common work give, bit for bit,
// what each gives alone, whichever method comes first; a failure is shared
// as a failure.
TEST(ArMethod, SharedWorkGivesEachMethodsOwnFit) {
  std::vector<float> line(40);
  for (int t = 0; t < 40; ++t) line[t] = static_cast<float>(t);
  struct Case {
    const char* what;
    std::vector<float> x;
    int k;
  };
  const Case cases[] = {{"AR(2)", ar2(120, 1.3, -0.6, 2.0, 9), 5}, {"line", line, 3}};
  const char* order[] = {"mle-bic", "burg-aicc", "yw-hqc", "ols-aic", "mle-full", "burg-full", "yw-bic",
                         "ols-full", "mle-aic", "yw-aic",  "burg-bic", "ols-hqc", "ols-t", "yw-t"};
  for (const Case& c : cases) {
    ArShared shared;
    for (const char* name : order) {
      SCOPED_TRACE(std::string(c.what) + " " + name);
      ArMethod m;
      ASSERT_TRUE(method_parse(name, m));
      MessageUnit u;
      ArFit with;
      const int n = static_cast<int>(c.x.size());
      armethod(c.x, n, c.k, 0.05f, m, with, u, &shared);
      const ArFit alone = fitm(c.x, c.k, name);
      EXPECT_EQ(with.status, alone.status);
      EXPECT_EQ(with.L, alone.L);
      EXPECT_EQ(with.phi, alone.phi);
      EXPECT_EQ(with.se, alone.se);
      EXPECT_EQ(with.e, alone.e);
      EXPECT_EQ(with.ic, alone.ic);
      EXPECT_EQ(with.order, alone.order);
      EXPECT_EQ(with.loglik, alone.loglik);
      EXPECT_EQ(with.icept, alone.icept);
    }
  }
}

TEST(ArMethod, CriteriaChooseTheTrueOrderOfAStrongAr2) {
  const int n = 500, k = 8;
  const std::vector<float> x = ar2(n, 1.0, -0.5, 0.0, 21);
  for (const char* name : {"yw-bic", "ols-bic", "burg-bic", "mle-bic", "ols-hqc"}) {
    SCOPED_TRACE(name);
    const ArFit f = fitm(x, k, name);
    ASSERT_EQ(f.status, kArOk);
    EXPECT_EQ(f.order, 2);
    ASSERT_EQ(f.count(), 2);
    EXPECT_NEAR(f.phi[0], 1.0, 0.1);
    EXPECT_NEAR(f.phi[1], -0.5, 0.1);
    EXPECT_EQ(static_cast<int>(f.ic.size()), k + 1);
  }
}

TEST(ArMethod, OlsEliminationKeepsTheSignificantLags) {
  // x(t) = 0.8·x(t−2) + e(t): lag 2 stays, and the refit uses lag 2 alone.
  const std::vector<float> x = ar2(400, 0.0, 0.8, 0.0, 13);
  const ArFit f = fitm(x, 4, "ols-t", 0.01f);
  ASSERT_EQ(f.status, kArOk);
  ASSERT_GE(f.count(), 1);
  EXPECT_EQ(f.L[0], 2);
  for (double t : f.t) EXPECT_GT(std::fabs(t), 2.5);
}

}  // namespace
