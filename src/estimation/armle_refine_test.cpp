#include "estimation/armle_refine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "estimation/arburg.h"
#include "estimation/arfit.h"
#include "estimation/armle.h"

namespace {

// x(t) = phi1·x(t−1) + phi2·x(t−2) + e(t), gaussian e, fixed seed.
std::vector<float> ar2(int n, double phi1, double phi2, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> z;
  std::vector<float> x(n);
  double x1 = 0, x2 = 0;
  for (int t = -200; t < n; ++t) {
    const double v = phi1 * x1 + phi2 * x2 + z(gen);
    x2 = x1;
    x1 = v;
    if (t >= 0) x[t] = static_cast<float>(v);
  }
  return x;
}

// The partial autocorrelations of an AR fit's coefficients (the Levinson
// recursion run backwards).
std::vector<double> kappa_of(std::vector<double> phi) {
  const int p = static_cast<int>(phi.size());
  std::vector<double> kappa(p);
  for (int q = p; q >= 1; --q) {
    const double kq = phi[q - 1];
    kappa[q - 1] = kq;
    std::vector<double> lower(q - 1);
    for (int j = 1; j < q; ++j) lower[j - 1] = (phi[j - 1] + kq * phi[q - j - 1]) / (1 - kq * kq);
    phi = lower;
  }
  return kappa;
}

struct Series {
  const char* name;
  int n;
  double phi1, phi2;
  unsigned seed;
  int p;
};

// Short and long series, far from and near a unit root (magnitude 0.97 at
// the last row), fitted with more lags than they have.
const Series kSeries[] = {
    {"n 50, AR(2) 0.5", 50, 0.809, -0.25, 3, 2},   {"n 50, fit 4", 50, 0.809, -0.25, 4, 4},
    {"n 200, fit 3", 200, 1.4562, -0.81, 5, 3},    {"n 1000, fit 1", 1000, 0.5, 0.0, 6, 1},
    {"n 500, root 0.97", 500, 1.5695, -0.9409, 7, 4},
};

// A row's series, Burg's κ of its order (the maximisation's start) and the
// maximum-likelihood fit from there.
struct Fitted {
  std::vector<float> x;
  std::vector<double> burg;
  ArFit f;
};

Fitted fit_row(const Series& s) {
  Fitted r;
  r.x = ar2(s.n, s.phi1, s.phi2, s.seed);
  double m = 0;
  EXPECT_TRUE(arburg(r.x, s.n, s.p, r.burg, m));
  EXPECT_EQ(armle(r.x, s.n, s.p, r.burg, r.f), kArOk);
  return r;
}

// The property that makes the estimate the same on every platform: from
// any start within GSL's tolerance of the optimum (and well beyond it),
// the refinement ends on the same bits.
TEST(ArmleRefine, EndsOnTheSameBitsFromEveryStartNearTheOptimum) {
  for (const Series& s : kSeries) {
    SCOPED_TRACE(s.name);
    const auto [x, burg, f] = fit_row(s);
    if (HasFailure()) return;
    // The fit's κ, back from its φ, rounded on the way; refined again.
    std::vector<double> best = kappa_of(f.phi);
    ASSERT_TRUE(armle_refine(armle_sums(x, s.n, s.p), best));
    for (double d : {1e-12, -3e-10, 1e-8, -2e-7, 5e-6}) {
      SCOPED_TRACE(d);
      std::vector<double> k = best;
      // A different move on each coordinate, not one common shift.
      for (int j = 0; j < s.p; ++j) k[j] += (j % 2 ? -d : d) * (1.0 + 0.37 * j);
      ASSERT_TRUE(armle_refine(armle_sums(x, s.n, s.p), k));
      for (int j = 0; j < s.p; ++j) EXPECT_EQ(k[j], best[j]) << "lag " << j + 1;
    }
  }
}

// The refined point is the minimum of the deviance: any move of 1e-6 on
// one lag raises it, its gradient there is nil to the resolution of the
// double-precision deviance, and it is below the deviance at Burg's start.
TEST(ArmleRefine, EndsAtTheMinimumOfTheDeviance) {
  for (const Series& s : kSeries) {
    SCOPED_TRACE(s.name);
    const auto [x, burg, f] = fit_row(s);
    if (HasFailure()) return;
    const std::vector<double> refined = kappa_of(f.phi);
    double mu = 0, S = 0;
    const double at = armle_deviance(x, s.n, refined, mu, S);
    EXPECT_LE(at, armle_deviance(x, s.n, burg, mu, S));
    for (int j = 0; j < s.p; ++j) {
      for (double h : {-1e-6, 1e-6}) {
        std::vector<double> k = refined;
        k[j] += h;
        EXPECT_GT(armle_deviance(x, s.n, k, mu, S), at) << "lag " << j + 1 << " moved " << h;
      }
      // The central difference of the double-precision deviance there is
      // its rounding and truncation, at most about 2e-10·n over a step of
      // 2e-5 (measured on these rows), where a point 1e-8 off the minimum,
      // curvature n or more, would show 1e-8·n.
      std::vector<double> up = refined, down = refined;
      up[j] += 1e-5;
      down[j] -= 1e-5;
      const double g = (armle_deviance(x, s.n, up, mu, S) - armle_deviance(x, s.n, down, mu, S)) / 2e-5;
      EXPECT_LT(std::fabs(g), 1e-9 * s.n) << "lag " << j + 1;
    }
  }
}

// Where it cannot step, the refinement declines and leaves κ as it was: a
// start at the edge of its region, and a constant series, whose deviance
// is −∞ everywhere.
TEST(ArmleRefine, DeclinesWhereItCannotStepAndLeavesKappaAlone) {
  const std::vector<float> ar1 = ar2(200, 0.5, 0.0, 8), flat(200, 3.25f);
  struct Case {
    const char* name;
    const std::vector<float>& x;
    std::vector<double> kappa;
  };
  const Case cases[] = {{"at the edge, +", ar1, {kRefineEdge}},
                        {"at the edge, -, second lag", ar1, {0.4, -kRefineEdge}},
                        {"constant series", flat, {0.3, -0.2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> k = c.kappa;
    EXPECT_FALSE(armle_refine(armle_sums(c.x, 200, static_cast<int>(k.size())), k));
    EXPECT_EQ(k, c.kappa);
  }
}

}  // namespace
