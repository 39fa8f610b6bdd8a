#include "estimation/armle_sums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "estimation/arfit.h"
#include "estimation/armle.h"

namespace {

// n values of the AR(p) with partial autocorrelations kappa about mean,
// gaussian innovations, fixed seed, after a burn-in.
std::vector<float> simulate(int n, const std::vector<double>& kappa, double mean, unsigned seed) {
  const std::vector<double> phi = kappa.empty() ? std::vector<double>{} : arlevinson(kappa).back();
  std::mt19937 gen(seed);
  std::normal_distribution<double> z;
  std::vector<double> past(phi.size(), 0.0);
  std::vector<float> x(n);
  for (int t = -2000; t < n; ++t) {
    double v = z(gen);
    for (std::size_t j = 0; j < phi.size(); ++j) v += phi[j] * past[j];
    for (std::size_t j = past.size(); j-- > 1;) past[j] = past[j - 1];
    if (!past.empty()) past[0] = v;
    if (t >= 0) x[t] = static_cast<float>(mean + v);
  }
  return x;
}

// The partial autocorrelations at which the deviance is evaluated: order
// p's first p of these, large and of both signs (0.99 at the first).
std::vector<double> kappa_at(int p, double scale) {
  const double k[] = {0.99, -0.9, 0.7, -0.5, 0.95, 0.3, -0.97, 0.6, -0.2, 0.8};
  std::vector<double> r;
  for (int j = 0; j < p; ++j) r.push_back(scale * k[j]);
  return r;
}

// The deviance, μ and S from the sums are those of the pass over the
// series (armle_deviance), to the rounding of either: short and long
// series, near a unit root (generating roots of magnitude 0.99) and with
// a large mean, fitted with up to ten lags at partial autocorrelations up
// to 0.99.
TEST(ArmleSums, DevianceEqualsThePassOverTheSeries) {
  struct Row {
    const char* name;
    int n;
    std::vector<double> kappa;  // the generating model
    double mean;
  };
  const Row rows[] = {{"n 30, white", 30, {}, 0.0},
                      {"n 30, AR(2) 0.99", 30, {0.99, -0.5}, 2.0},
                      {"n 30, AR(2) double root 0.99", 30, {0.98995, -0.9801}, 0.0},
                      {"n 1000, AR(2) double root 0.99", 1000, {0.98995, -0.9801}, 100.0},
                      {"n 100, AR(1) 0.99", 100, {0.99}, -5.0},
                      {"n 200, AR(3)", 200, {0.6, -0.4, 0.3}, 0.0},
                      {"n 500, AR(2) 0.99, mean 100", 500, {0.99, -0.95}, 100.0},
                      {"n 1000, AR(4) 0.97", 1000, {0.97, -0.8, 0.5, -0.3}, 1.5}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::vector<float> x = simulate(r.n, r.kappa, r.mean, 11 + r.n);
    for (int p : {0, 1, 2, 5, 10}) {
      const ArmleSums s = armle_sums(x, r.n, p);
      for (double scale : {0.1, 0.6, 1.0}) {
        SCOPED_TRACE(testing::Message() << "p " << p << ", kappa scale " << scale);
        const std::vector<double> k = kappa_at(p, scale);
        std::vector<double> omk2;
        for (double v : k) omk2.push_back((1.0 - v) * (1.0 + v));
        double mu = 0, S = 0, mu0 = 0, S0 = 0;
        const double d = armle_sums_deviance(s, k, omk2, mu, S);
        const double d0 = armle_deviance(x, r.n, k, mu0, S0);
        EXPECT_NEAR(S, S0, 1e-12 * S0);
        EXPECT_NEAR(d, d0, 1e-12 * r.n);
        EXPECT_NEAR(mu, mu0, 1e-10 * (1.0 + std::fabs(mu0)));
      }
    }
  }
}

}  // namespace

namespace {

// The analytic gradient in z is the central difference of the deviance,
// to the difference's truncation and rounding, on series of every length
// and orders up to ten, far from and near |κ| = 1.
TEST(ArmleSums, GradientIsTheDerivativeOfTheDeviance) {
  struct Row {
    int n;
    std::vector<double> kappa;
    double mean;
  };
  const Row rows[] = {{30, {0.99, -0.5}, 2.0}, {200, {0.6, -0.4, 0.3}, 0.0}, {500, {0.99, -0.95}, 100.0}};
  for (const Row& r : rows) {
    const std::vector<float> x = simulate(r.n, r.kappa, r.mean, 7 + r.n);
    for (int p : {1, 2, 5, 10}) {
      const ArmleSums s = armle_sums(x, r.n, p);
      for (double scale : {0.1, 0.6, 1.0}) {
        SCOPED_TRACE(testing::Message() << "n " << r.n << ", p " << p << ", kappa scale " << scale);
        std::vector<double> z;
        for (double k : kappa_at(p, scale)) z.push_back(std::atanh(k));
        auto at = [&](const std::vector<double>& zz) {
          std::vector<double> k, o;
          for (double v : zz) {
            k.push_back(std::tanh(v));
            o.push_back(1.0 / (std::cosh(v) * std::cosh(v)));
          }
          double mu = 0, S = 0;
          return armle_sums_deviance(s, k, o, mu, S);
        };
        std::vector<double> k, o, g(p);
        for (double v : z) {
          k.push_back(std::tanh(v));
          o.push_back(1.0 / (std::cosh(v) * std::cosh(v)));
        }
        armle_sums_gradient(s, k, o, g);
        for (int j = 0; j < p; ++j) {
          std::vector<double> up = z, down = z;
          up[j] += 1e-6;
          down[j] -= 1e-6;
          const double fd = (at(up) - at(down)) / 2e-6;
          EXPECT_NEAR(g[j], fd, 1e-6 * (r.n + std::fabs(fd))) << "lag " << j + 1;
        }
      }
    }
  }
}

}  // namespace
