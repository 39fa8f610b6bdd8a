// Exact Gaussian maximum likelihood of a stationary AR(p) (see armle.h).
#include "estimation/armle.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_multimin.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "estimation/armle_refine.h"
#include "estimation/armle_sums.h"

namespace {

// Iterations of the minimiser before it is declared not converged; started
// from Burg's estimate it takes a few dozen.
constexpr int kMleMaxIter = 400;
// The deviance is of order n; a gradient below this (per unit of z) leaves
// the coefficients within about 1e-8 of the maximum.
constexpr double kMleGradTol = 1e-6;
// A minimiser whose line search can make no further progress is accepted
// when the gradient is below this times n: the deviance is a sum of n
// terms, and near a unit root its rounding stops the line search with the
// gradient at about 1e-6 of it (seen at n = 1000, magnitude 0.97), where
// the coefficients are within 1e-6 of the maximum.
constexpr double kMleStallTol = 1e-5;
// Starting partial autocorrelations are kept inside ±kMleKappaMax, where
// atanh is finite.
constexpr double kMleKappaMax = 0.999999;

// ln(1 − tanh² z) = −2·ln cosh z, without forming 1 − κ², which is 0 in
// double for |z| above about 19.
double log1mk2(double z) {
  const double a = std::fabs(z);
  return -2.0 * (a + std::log1p(std::exp(-2.0 * a)) - std::numbers::ln2);
}

// The profiled deviance from κ and ln(1 − κ²): n·ln(S/n) + Σ ln r(t).
double deviance(std::span<const float> x, int n, std::span<const double> kappa,
                std::span<const double> l1mk2, double& mu, double& S) {
  const int p = static_cast<int>(kappa.size());
  const auto phi = arlevinson(kappa);
  double logdet = 0.0;
  for (int j = 1; j <= p; ++j) logdet -= j * l1mk2[j - 1];
  // a(t) − μ·b(t) is the prediction error of x(t); w(t) = 1/r(t).
  std::vector<double> a(n), b(n), w(n, 1.0);
  double tail = 0.0;  // Σ ln(1 − κ(j)²) for j >= t
  for (int j = 1; j <= p; ++j) tail += l1mk2[j - 1];
  for (int t = 1; t <= n; ++t) {
    const int o = std::min(t - 1, p);
    double at = x[t - 1], bt = 1.0;
    for (int j = 1; j <= o; ++j) {
      at -= phi[o - 1][j - 1] * x[t - 1 - j];
      bt -= phi[o - 1][j - 1];
    }
    if (t <= p) {
      w[t - 1] = std::exp(tail);
      tail -= l1mk2[t - 1];
    }
    a[t - 1] = at;
    b[t - 1] = bt;
  }
  double sab = 0.0, sbb = 0.0;
  for (int t = 0; t < n; ++t) {
    sab += w[t] * a[t] * b[t];
    sbb += w[t] * b[t] * b[t];
  }
  mu = sbb > 0 ? sab / sbb : 0.0;
  S = 0.0;
  for (int t = 0; t < n; ++t) S += w[t] * (a[t] - mu * b[t]) * (a[t] - mu * b[t]);
  return n * std::log(S / n) + logdet;
}

// The minimiser's problem: the series' sums, and κ and 1 − κ² at the
// point being evaluated.
struct Problem {
  ArmleSums sums;
  std::vector<double> kappa, omk2, grad;
};

// Component j of the point at z from one exponential, e = exp(−2|z|): κ =
// ±(1 − e)/(1 + e) = tanh z, and 1 − κ² = 4e/(1 + e)², accurate where κ
// rounds to ±1.
void set_component(Problem& pr, int j, double z) {
  const double e = std::exp(-2.0 * std::fabs(z)), k = (1.0 - e) / (1.0 + e);
  pr.kappa[j] = z < 0 ? -k : k;
  pr.omk2[j] = 4.0 * e / ((1.0 + e) * (1.0 + e));
}

double evaluate(Problem& pr) {
  double mu = 0, S = 0;
  const double f = armle_sums_deviance(pr.sums, pr.kappa, pr.omk2, mu, S);
  return std::isfinite(f) ? f : GSL_POSINF;
}

double objective(const gsl_vector* z, void* params) {
  Problem& pr = *static_cast<Problem*>(params);
  for (int j = 0; j < pr.sums.p; ++j) set_component(pr, j, gsl_vector_get(z, j));
  return evaluate(pr);
}

// The analytic gradient in z (armle_sums_gradient) at the point set.
void gradient_here(Problem& pr, gsl_vector* g) {
  armle_sums_gradient(pr.sums, pr.kappa, pr.omk2, pr.grad);
  for (int j = 0; j < pr.sums.p; ++j) gsl_vector_set(g, j, pr.grad[j]);
}

void gradient(const gsl_vector* z, void* params, gsl_vector* g) {
  Problem& pr = *static_cast<Problem*>(params);
  for (int j = 0; j < pr.sums.p; ++j) set_component(pr, j, gsl_vector_get(z, j));
  gradient_here(pr, g);
}

void both(const gsl_vector* z, void* params, double* f, gsl_vector* g) {
  *f = objective(z, params);
  gradient_here(*static_cast<Problem*>(params), g);
}

// Runs the minimiser from z; leaves where it stopped in z. kDone when it
// converged, kStalled when it stopped short of its tolerance at a finite
// deviance, kFailed when the deviance there is not finite.
enum class Minimum { kDone, kStalled, kFailed };

Minimum minimise(Problem& pr, gsl_vector* z) {
  const int p = pr.sums.p;
  gsl_multimin_function_fdf fdf{objective, gradient, both, static_cast<size_t>(p), &pr};
  std::unique_ptr<gsl_multimin_fdfminimizer, decltype(&gsl_multimin_fdfminimizer_free)> s(
      gsl_multimin_fdfminimizer_alloc(gsl_multimin_fdfminimizer_vector_bfgs2, p),
      gsl_multimin_fdfminimizer_free);
  gsl_multimin_fdfminimizer_set(s.get(), &fdf, z, 0.01, 0.1);
  bool done = false;
  for (int iter = 0; iter < kMleMaxIter && !done; ++iter) {
    if (gsl_multimin_test_gradient(s->gradient, kMleGradTol) == GSL_SUCCESS) done = true;
    else if (gsl_multimin_fdfminimizer_iterate(s.get()) != GSL_SUCCESS) break;
  }
  if (!done) done = gsl_multimin_test_gradient(s->gradient, kMleStallTol * pr.sums.n) == GSL_SUCCESS;
  gsl_vector_memcpy(z, s->x);
  if (!std::isfinite(s->f)) return Minimum::kFailed;
  return done ? Minimum::kDone : Minimum::kStalled;
}

}  // namespace

double armle_deviance(std::span<const float> x, int n, std::span<const double> kappa, double& mu,
                      double& S) {
  std::vector<double> l(kappa.size());
  for (std::size_t j = 0; j < kappa.size(); ++j) l[j] = std::log1p(-kappa[j] * kappa[j]);
  return deviance(x, n, kappa, l, mu, S);
}

int armle(std::span<const float> x, int n, int p, std::span<const double> kappa0, ArFit& fit) {
  // GSL's default handler aborts the program; here every failure is a
  // status of the fit.
  gsl_set_error_handler_off();
  std::vector<double> kappa(p), l(p);
  if (p > 0) {
    Problem pr{armle_sums(x, n, p), std::vector<double>(p), std::vector<double>(p), std::vector<double>(p)};
    std::unique_ptr<gsl_vector, decltype(&gsl_vector_free)> z(gsl_vector_alloc(p), gsl_vector_free);
    for (int j = 0; j < p; ++j)
      gsl_vector_set(z.get(), j, std::atanh(std::clamp(kappa0[j], -kMleKappaMax, kMleKappaMax)));
    const Minimum m = minimise(pr, z.get());
    if (m == Minimum::kFailed) return kArNotConverged;
    for (int j = 0; j < p; ++j) kappa[j] = std::tanh(gsl_vector_get(z.get(), j));
    // The estimate is the refinement's, the same bits from wherever within
    // its tolerance GSL stopped; where the refinement declines it stays
    // GSL's, and ln(1 − κ²) is taken from z, which stays finite where κ
    // rounds to ±1. Where GSL stalled short of its tolerance (in a valley
    // so flat that the decrease its line search looks for is within the
    // deviance's rounding), the fit stands only if the Newton steps, on
    // the exact gradient, reach the stationary point from there.
    const bool refined = armle_refine(pr.sums, kappa);
    if (m == Minimum::kStalled && !refined) return kArNotConverged;
    for (int j = 0; j < p; ++j)
      l[j] = refined ? std::log((1.0 - kappa[j]) * (1.0 + kappa[j])) : log1mk2(gsl_vector_get(z.get(), j));
  }
  double mu = 0, S = 0;
  const double dev = deviance(x, n, kappa, l, mu, S);
  fit.L.clear();
  fit.phi.clear();
  if (p > 0) fit.phi = arlevinson(kappa).back();
  double sphi = 0.0;
  for (int j = 1; j <= p; ++j) {
    fit.L.push_back(j);
    sphi += fit.phi[j - 1];
  }
  fit.mean = mu;
  fit.icept = mu * (1.0 - sphi);
  fit.sigma2 = S / n;
  fit.loglik = -0.5 * (dev + n * (std::log(2.0 * std::numbers::pi) + 1.0));
  return kArOk;
}
