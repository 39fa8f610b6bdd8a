// Names of the methods and the steps their estimators share (see arfit.h).
#include "estimation/arfit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "estimation/dcholdc.h"
#include "estimation/dinverse.h"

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

}  // namespace

double lagmean(std::span<const float> x, int n, int first, int lag) {
  double sum = 0.0;
  for (int t = first; t <= n; ++t) sum += x[t - 1 - lag];
  return sum / (n - first + 1);
}

void lagmeans(std::span<const float> x, int n, int first, std::span<const int> L, std::span<double> means) {
  // Four lags at a time in one pass: each sum is a chain of its own, in the
  // same order as lagmean's, and the four chains overlap.
  const std::size_t np = L.size();
  const int m = n - first + 1;
  // From x(first − L(j)) on, m values each.
  auto from = [&](std::size_t j) { return x.data() + (first - 1 - L[j]); };
  std::size_t j = 0;
  for (; j + 4 <= np; j += 4) {
    const float *x0 = from(j), *x1 = from(j + 1), *x2 = from(j + 2), *x3 = from(j + 3);
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (int i = 0; i < m; ++i) {
      s0 += x0[i];
      s1 += x1[i];
      s2 += x2[i];
      s3 += x3[i];
    }
    means[j] = s0;
    means[j + 1] = s1;
    means[j + 2] = s2;
    means[j + 3] = s3;
  }
  for (j = 0; j < np - np % 4; ++j) means[j] /= m;
  for (; j < np; ++j) means[j] = lagmean(x, n, first, L[j]);
}

void lagcross(std::span<const float> x, int n, int first, int k, std::vector<double>& g) {
  const int N = k + 1;
  const int m = n - first + 1;
  // Every sum is of y = x − shift, shift the mean of the values the sums
  // reach, so that removing the column means cancels little.
  double shift = 0.0;
  for (int t = first - k; t <= n; ++t) shift += x[t - 1];
  shift /= n - first + k + 1;
  std::vector<double> y(n + 1);
  for (int t = 1; t <= n; ++t) y[t] = x[t - 1] - shift;
  // First row by inner products (lag 0 against lags 0 … k), then
  // R(i+1, j+1) = R(i, j) + y(first−1−i)·y(first−1−j) − y(n−i)·y(n−j).
  std::vector<double> r(static_cast<std::size_t>(N) * N), cs(N);
  for (int j = 0; j <= k; ++j) {
    double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    int t = first;
    for (; t + 3 <= n; t += 4) {
      a0 += y[t] * y[t - j];
      a1 += y[t + 1] * y[t + 1 - j];
      a2 += y[t + 2] * y[t + 2 - j];
      a3 += y[t + 3] * y[t + 3 - j];
    }
    for (; t <= n; ++t) a0 += y[t] * y[t - j];
    r[at(0, j, N)] = (a0 + a1) + (a2 + a3);
  }
  for (int t = first; t <= n; ++t) cs[0] += y[t];
  for (int i = 0; i < k; ++i) {
    cs[i + 1] = cs[i] + y[first - 1 - i] - y[n - i];
    for (int j = i; j < k; ++j)
      r[at(i + 1, j + 1, N)] = r[at(i, j, N)] + y[first - 1 - i] * y[first - 1 - j] - y[n - i] * y[n - j];
  }
  g.assign(static_cast<std::size_t>(N) * N, 0.0);
  for (int j = 0; j <= k; ++j)
    for (int i = 0; i <= j; ++i) g[at(i, j, N)] = g[at(j, i, N)] = r[at(i, j, N)] - cs[i] * cs[j] / m;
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
  // Lag by lag over the whole stretch (a loop the compiler vectorises):
  // each e(t) still takes its terms in the order of the lags.
  // r(i) = e(first + i), from x(first + i − L(j)), i = 0 … m − 1.
  const int m = n - first + 1;
  double* r = e.data() + (first - 1);
  const float* x0 = x.data() + (first - 1);
  for (int i = 0; i < m; ++i) r[i] = x0[i] - c;
  for (std::size_t j = 0; j < L.size(); ++j) {
    const double f = phi[j];
    const float* xl = x.data() + (first - 1 - L[j]);
    for (int i = 0; i < m; ++i) r[i] -= f * xl[i];
  }
  double sse = 0.0;
  for (int i = 0; i < m; ++i) sse += r[i] * r[i];
  return sse;
}

int arstats(std::span<const float> x, int n, int first, ArFit& fit, std::span<const double> gram) {
  const int np = fit.count();
  const int m = n - first + 1;
  fit.first = first;
  double sphi = 0.0;
  for (double v : fit.phi) sphi += v;
  fit.mean = sphi != 1.0 ? fit.icept / (1.0 - sphi) : 0.0;
  const double sse = arresid(x, n, fit.phi, fit.L, fit.icept, first, fit.e);
  if (m - np - 1 < 1) return kArSingular;
  double xbar = 0.0, syy = 0.0;
  for (int t = first; t <= n; ++t) xbar += x[t - 1];
  xbar /= m;
  for (int t = first; t <= n; ++t) syy += (x[t - 1] - xbar) * (x[t - 1] - xbar);
  const double s2 = sse / (m - np - 1);
  fit.s = std::sqrt(s2);
  fit.adjr2 = syy > 0 ? 1.0 - (sse / syy) * (m - 1) / (m - np - 1) : 0.0;
  fit.se.assign(np, 0.0);
  fit.t.assign(np, 0.0);
  if (np == 0) return kArOk;
  std::vector<double> g, diag(np);
  if (gram.empty()) laggram(x, n, first, fit.L, {}, g);
  else g.assign(gram.begin(), gram.end());
  int ier = 0;
  dcholdc(g, np, diag, ier);
  if (ier != 0) return kArSingular;
  dinverse(g, np, diag);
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
