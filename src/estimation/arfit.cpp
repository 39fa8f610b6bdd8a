// Names of the methods and the steps their estimators share (see arfit.h).
#include "estimation/arfit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "estimation/arsums.h"
#include "estimation/dcholdc.h"
#include "estimation/lagsum.h"

namespace {

struct MethodRow {
  const char* name;
  ArMethod method;
};

// Every defined method, in the order the messages list them. The t rule is
// the iterative elimination and exists for the two estimators that solve
// equations for any lag subset.
constexpr MethodRow kMethods[] = {
    {"yw-t", {ArEstimator::yw, ArRule::t}},         {"yw-full", {ArEstimator::yw, ArRule::full}},
    {"yw-aic", {ArEstimator::yw, ArRule::aic}},     {"yw-aicc", {ArEstimator::yw, ArRule::aicc}},
    {"yw-bic", {ArEstimator::yw, ArRule::bic}},     {"yw-hqc", {ArEstimator::yw, ArRule::hqc}},
    {"ols-t", {ArEstimator::ols, ArRule::t}},       {"ols-full", {ArEstimator::ols, ArRule::full}},
    {"ols-aic", {ArEstimator::ols, ArRule::aic}},   {"ols-aicc", {ArEstimator::ols, ArRule::aicc}},
    {"ols-bic", {ArEstimator::ols, ArRule::bic}},   {"ols-hqc", {ArEstimator::ols, ArRule::hqc}},
    {"burg-full", {ArEstimator::burg, ArRule::full}}, {"burg-aic", {ArEstimator::burg, ArRule::aic}},
    {"burg-aicc", {ArEstimator::burg, ArRule::aicc}}, {"burg-bic", {ArEstimator::burg, ArRule::bic}},
    {"burg-hqc", {ArEstimator::burg, ArRule::hqc}},   {"mle-full", {ArEstimator::mle, ArRule::full}},
    {"mle-aic", {ArEstimator::mle, ArRule::aic}},   {"mle-aicc", {ArEstimator::mle, ArRule::aicc}},
    {"mle-bic", {ArEstimator::mle, ArRule::bic}},   {"mle-hqc", {ArEstimator::mle, ArRule::hqc}},
};

std::size_t at(int i, int j, int ld) {
  return static_cast<std::size_t>(j) * static_cast<std::size_t>(ld) + static_cast<std::size_t>(i);
}

// The diagonal of the inverse from the Cholesky factor of dcholdc, into the
// diagonal of a, as dinverse makes it (the same operations in the same
// order) without the elements off it.
void inverse_diagonal(std::span<double> a, int n, std::span<const double> diag) {
  for (int i = 0; i < n; ++i) {
    a[at(i, i, n)] = 1.0 / diag[i];
    for (int j = i + 1; j < n; ++j) {
      double sum = 0.0;
      for (int k = i; k < j; ++k) sum -= a[at(j, k, n)] * a[at(k, i, n)];
      a[at(j, i, n)] = sum / diag[j];
    }
  }
  for (int i = 0; i < n; ++i) {
    double sum = 0.0;
    for (int k = i; k < n; ++k) sum += a[at(k, i, n)] * a[at(k, i, n)];
    a[at(i, i, n)] = sum;
  }
}

}  // namespace

double lagmean(std::span<const float> x, int n, int first, int lag) {
  return sum_of(x.data() + (first - 1 - lag), static_cast<std::size_t>(n - first + 1)) / (n - first + 1);
}

void lagmeans(std::span<const float> x, int n, int first, std::span<const int> L, std::span<double> means) {
  for (std::size_t j = 0; j < L.size(); ++j) means[j] = lagmean(x, n, first, L[j]);
}

void lagmoments_from_row(std::span<const float> x, int n, int first, int k, double shift,
                         std::span<const double> row, double cs0, LagMoments& lm) {
  const int N = k + 1;
  const int m = n - first + 1;
  // R in lm.g's upper triangle, moving the window back one step at a time:
  // R(i+1, j+1) = R(i, j) + y(first−1−i)·y(first−1−j) − y(n−i)·y(n−j),
  // y(first−1−i) = in[i] and y(n−i) = out[i] the values it takes in and
  // gives up; cs the columns' sums, moved alike.
  std::vector<double> in(k), out(k), cs(N);
  for (int i = 0; i < k; ++i) {
    in[i] = x[first - 2 - i] - shift;
    out[i] = x[n - 1 - i] - shift;
  }
  lm.g.resize(static_cast<std::size_t>(N) * N);
  std::vector<double>& r = lm.g;
  for (int j = 0; j <= k; ++j) r[at(0, j, N)] = row[j];
  cs[0] = cs0;
  for (int i = 0; i < k; ++i) {
    cs[i + 1] = cs[i] + in[i] - out[i];
    for (int j = i; j < k; ++j)
      r[at(i + 1, j + 1, N)] = r[at(i, j, N)] + in[i] * in[j] - out[i] * out[j];
  }
  lm.first = first;
  lm.k = k;
  lm.means.resize(N);
  // Centred on the columns' means, both triangles.
  for (int j = 0; j <= k; ++j) {
    lm.means[j] = shift + cs[j] / m;
    for (int i = 0; i <= j; ++i) r[at(i, j, N)] = r[at(j, i, N)] = r[at(i, j, N)] - cs[i] * cs[j] / m;
  }
}

void lagmoments(std::span<const float> x, int n, int first, int k, LagMoments& lm) {
  const std::size_t len = static_cast<std::size_t>(n - first + 1);
  const std::size_t all = len + static_cast<std::size_t>(k);
  // Every sum is of y = x − shift, shift the mean of the values the sums
  // reach, so that removing the column means cancels little. w holds them
  // backwards, w[i] = y(n − i), so that every lag's products over
  // t = first … n are w[i]·w[i + j] over the same i < m: the lag sums.
  const double shift = sum_of(x.data() + (first - 1 - k), all) / static_cast<double>(all);
  std::vector<double> w(all), row(k + 1, 0.0);
  for (std::size_t i = 0; i < all; ++i) w[i] = x[static_cast<std::size_t>(n) - 1 - i] - shift;
  lagsums(w.data(), len, all, 0, k + 1, row.data());
  lagmoments_from_row(x, n, first, k, shift, row, sum_of(w.data(), len), lm);
}

void lagmoments_widen(std::span<const float> x, int n, const LagMoments& lm, int first, int p,
                      LagMoments& out) {
  const int N = p + 1, na = n - lm.first + 1, nb = lm.first - first;
  // The values the wider stretch adds, t = first … lm.first − 1: their
  // means and centred products, combined with lm's as two samples are
  // (Chan, Golub & LeVeque 1979): G = G_a + G_b + (n_a·n_b/n)·δ_i·δ_j,
  // δ the difference of the two means.
  std::vector<double> mb(N, 0.0), gb(static_cast<std::size_t>(N) * N, 0.0), delta(N);
  for (int j = 0; j <= p; ++j) {
    for (int t = first; t < lm.first; ++t) mb[j] += x[t - 1 - j];
    mb[j] /= nb;
    delta[j] = lm.means[j] - mb[j];
  }
  for (int t = first; t < lm.first; ++t)
    for (int j = 0; j <= p; ++j)
      for (int i = 0; i <= j; ++i)
        gb[at(i, j, N)] += (x[t - 1 - i] - mb[i]) * (x[t - 1 - j] - mb[j]);
  const double w = static_cast<double>(na) * nb / (na + nb);
  out.first = first;
  out.k = p;
  out.g.assign(static_cast<std::size_t>(N) * N, 0.0);
  out.means.resize(N);
  for (int j = 0; j <= p; ++j) {
    out.means[j] = (na * lm.means[j] + nb * mb[j]) / (na + nb);
    for (int i = 0; i <= j; ++i)
      out.g[at(i, j, N)] = out.g[at(j, i, N)] = lm.at(i, j) + gb[at(i, j, N)] + w * delta[i] * delta[j];
  }
}

void lagcross(std::span<const float> x, int n, int first, int k, std::vector<double>& g) {
  LagMoments lm;
  lagmoments(x, n, first, k, lm);
  g = std::move(lm.g);
}

void laggram(std::span<const float> x, int n, int first, std::span<const int> L,
             std::span<const double> /*xbar*/, std::vector<double>& g) {
  const int np = static_cast<int>(L.size());
  int k = 0;
  for (int lag : L) k = std::max(k, lag);
  std::vector<double> full;
  lagcross(x, n, first, k, full);
  g.assign(static_cast<std::size_t>(np) * np, 0.0);
  for (int j = 0; j < np; ++j)
    for (int i = 0; i <= j; ++i) g[at(i, j, np)] = full[at(L[i], L[j], k + 1)];
}

std::string method_name(ArMethod m) {
  for (const MethodRow& r : kMethods)
    if (r.method.est == m.est && r.method.rule == m.rule) return r.name;
  return "?";
}

bool method_parse(const std::string& name, ArMethod& m) {
  for (const MethodRow& r : kMethods)
    if (name == r.name) {
      m = r.method;
      return true;
    }
  return false;
}

std::string method_names() {
  std::string all;
  for (const MethodRow& r : kMethods) {
    if (!all.empty()) all += ",";
    all += r.name;
  }
  return all;
}

double arresid(std::span<const float> x, int n, std::span<const double> phi,
               std::span<const int> L, double c, int first, std::vector<double>& e) {
  e.assign(static_cast<std::size_t>(n), 0.0);
  // r(i) = e(first + i), from x(first + i − L(j)), i = 0 … m − 1.
  return ar_residuals(x.data() + (first - 1), static_cast<std::size_t>(n - first + 1), phi.data(),
                      L.data(), static_cast<int>(L.size()), c, e.data() + (first - 1));
}

int arstats(std::span<const float> x, int n, int first, ArFit& fit, const LagMoments* lm) {
  const int np = fit.count();
  if (lm && !lm->covers(first, np > 0 ? fit.L.back() : 0)) lm = nullptr;
  const int m = n - first + 1;
  fit.first = first;
  double sphi = 0.0;
  for (double v : fit.phi) sphi += v;
  fit.mean = sphi != 1.0 ? fit.icept / (1.0 - sphi) : 0.0;
  const double sse = arresid(x, n, fit.phi, fit.L, fit.icept, first, fit.e);
  fit.sigma2 = sse / m;
  if (m - np - 1 < 1) return kArSingular;
  const double syy = lm ? lm->at(0, 0)
                        : centred_squares(x.data() + (first - 1), static_cast<std::size_t>(m),
                                          lagmean(x, n, first, 0));
  const double s2 = sse / (m - np - 1);
  fit.s = std::sqrt(s2);
  fit.adjr2 = syy > 0 ? 1.0 - (sse / syy) * (m - 1) / (m - np - 1) : 0.0;
  fit.se.assign(np, 0.0);
  fit.t.assign(np, 0.0);
  if (np == 0) return kArOk;
  std::vector<double> g, diag(np);
  if (lm) {
    g.resize(static_cast<std::size_t>(np) * np);
    for (int j = 0; j < np; ++j)
      for (int i = 0; i <= j; ++i) g[at(i, j, np)] = lm->at(fit.L[i], fit.L[j]);
  } else {
    laggram(x, n, first, fit.L, {}, g);
  }
  int ier = 0;
  dcholdc(g, np, diag, ier);
  if (ier != 0) return kArSingular;
  inverse_diagonal(g, np, diag);
  for (int j = 0; j < np; ++j) {
    fit.se[j] = std::sqrt(s2 * g[at(j, j, np)]);
    fit.t[j] = fit.se[j] > 0 ? fit.phi[j] / fit.se[j] : 0.0;
  }
  return kArOk;
}

std::vector<std::vector<double>> arlevinson(std::span<const double> kappa) {
  std::vector<std::vector<double>> phi;
  for (std::size_t p = 1; p <= kappa.size(); ++p) {
    std::vector<double> cur(p);
    cur[p - 1] = kappa[p - 1];
    for (std::size_t j = 1; j < p; ++j) cur[j - 1] = phi.back()[j - 1] - kappa[p - 1] * phi.back()[p - j - 1];
    phi.push_back(std::move(cur));
  }
  return phi;
}

double arcriterion(ArRule rule, double llf, int m, int kpar) {
  switch (rule) {
    case ArRule::aic: return -2.0 * llf + 2.0 * kpar;
    // Too few observations for the correction: the order cannot be chosen.
    case ArRule::aicc:
      return m - kpar - 1 > 0 ? -2.0 * llf + 2.0 * kpar * m / (m - kpar - 1.0)
                              : std::numeric_limits<double>::infinity();
    case ArRule::bic: return -2.0 * llf + std::log(static_cast<double>(m)) * kpar;
    case ArRule::hqc: return -2.0 * llf + 2.0 * std::log(std::log(static_cast<double>(m))) * kpar;
    default: return 0.0;
  }
}

double arcondllf(double sse, int m) {
  return -0.5 * m * (std::log(2.0 * std::numbers::pi * sse / m) + 1.0);
}

int arbest(std::span<const double> ic) {
  int best = 0;
  for (int p = 1; p < static_cast<int>(ic.size()); ++p)
    if (ic[p] < ic[best]) best = p;
  return best;
}
