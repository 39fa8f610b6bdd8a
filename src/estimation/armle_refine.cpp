// Newton refinement of the maximum-likelihood AR estimate in double-double
// arithmetic (see armle_refine.h).
#include "estimation/armle_refine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "estimation/dcholdc.h"
#include "estimation/dcholsl.h"
#include "units/ddouble.h"

namespace {

// Newton steps before the refinement gives up. From GSL's answer (within
// about 1e-8 of the zero) each step gains the digits of the Hessian's
// accuracy, about 1e-8, so three or four steps reach kRefineDone; more
// means an ill-conditioned Hessian, where the start's is no guide.
constexpr int kRefineMaxIter = 12;
// A step this small leaves the iterate within about 1e-30 of the zero,
// far below the half unit in the last place (at least 1e-17 for the |κ|
// that matter) that the rounding to double must resolve.
constexpr double kRefineDone = 1e-22;
// Largest step of the Hessian's second differences; smaller near |κ| = 1,
// where it stays a quarter of the distance to it.
constexpr double kHessStep = 0x1p-13;

const Ddouble kOne{1.0, 0.0};

// 1 − κ² as (1 − κ)(1 + κ), without the cancellation of 1 − κ·κ.
Ddouble one_minus_sq(Ddouble k) { return (kOne - k) * (kOne + k); }

// The Durbin–Levinson coefficients of every order 1 … p (arfit's
// arlevinson in double-double) and their derivatives: phi[o − 1][i − 1] =
// φ(o)(i), dphi[o − 1][i − 1][k − 1] = ∂φ(o)(i)/∂κ(k), zero for k > o.
struct Levinson {
  std::vector<std::vector<Ddouble>> phi;
  std::vector<std::vector<std::vector<Ddouble>>> dphi;
};

Levinson levinson(const std::vector<Ddouble>& kappa) {
  const int p = static_cast<int>(kappa.size());
  Levinson L;
  for (int o = 1; o <= p; ++o) {
    std::vector<Ddouble> cur(o);
    std::vector<std::vector<Ddouble>> d(o, std::vector<Ddouble>(p));
    cur[o - 1] = kappa[o - 1];
    d[o - 1][o - 1] = kOne;
    for (int i = 1; i < o; ++i) {
      const auto& prev = L.phi.back();
      const auto& dprev = L.dphi.back();
      cur[i - 1] = prev[i - 1] - kappa[o - 1] * prev[o - i - 1];
      for (int k = 1; k < o; ++k) d[i - 1][k - 1] = dprev[i - 1][k - 1] - kappa[o - 1] * dprev[o - i - 1][k - 1];
      d[i - 1][o - 1] = -prev[o - i - 1];
    }
    L.phi.push_back(std::move(cur));
    L.dphi.push_back(std::move(d));
  }
  return L;
}

// A coefficient φ = big + small + lo, big and small the halves of φ's
// leading double (at most 27 bits each), so that their products with a
// float (24 bits) are exact in double.
struct Coef {
  double big = 0.0, small = 0.0, lo = 0.0;
};

std::vector<std::vector<Coef>> split_orders(const std::vector<std::vector<Ddouble>>& phi) {
  std::vector<std::vector<Coef>> c(phi.size());
  for (std::size_t o = 0; o < phi.size(); ++o)
    for (const Ddouble& f : phi[o]) {
      const Ddouble h = dd_split(f.hi);
      c[o].push_back({h.hi, h.lo, f.lo});
    }
  return c;
}

// a(t) = x(t) − Σ_{i=1…o} φ(o)(i)·x(t − i), 1-based t, as a compensated
// sum: the exact products go through two-sums whose errors, with the low
// parts, are added apart (Ogita, Rump & Oishi, Accurate sum and dot
// product, SIAM J. Sci. Comput. 26, 2005), about as accurate as
// double-double at a third of its work.
Ddouble prediction_error(std::span<const float> x, int t, std::span<const Coef> f) {
  double s = x[t - 1], c = 0.0;
  for (std::size_t i = 1; i <= f.size(); ++i) {
    const double v = x[t - 1 - i];
    const Ddouble q = dd_two_sum(s, -(f[i - 1].big * v));
    const Ddouble r = dd_two_sum(q.hi, -(f[i - 1].small * v));
    s = r.hi;
    c += (q.lo + r.lo) - f[i - 1].lo * v;
  }
  return dd_fast_two_sum(s, c);
}

// The terms of armle's S(κ) = Σ_t w(t)·e(t)², e(t) = a(t) − μ·b(t) the
// prediction error of x(t) from order o = min(t − 1, p), w(t) = Π_{j >= t}
// (1 − κ(j)²) (1 for t > p); w and b depend on t only through o, and are
// kept by o. μ is profiled: the weighted least-squares mean.
struct Terms {
  std::vector<Ddouble> w, b, e;
  Ddouble mu;
};

Terms terms(std::span<const float> x, int n, const std::vector<Ddouble>& kappa, const Levinson& L) {
  const int p = static_cast<int>(kappa.size());
  const auto coef = split_orders(L.phi);
  Terms T{std::vector<Ddouble>(p + 1, kOne), std::vector<Ddouble>(p + 1, kOne), std::vector<Ddouble>(n), {}};
  for (int o = p; o >= 1; --o) T.w[o - 1] = T.w[o] * one_minus_sq(kappa[o - 1]);
  for (int o = 1; o <= p; ++o)
    for (int i = 1; i <= o; ++i) T.b[o] = T.b[o] - L.phi[o - 1][i - 1];
  DdSum sab, sbb, tail;  // tail: Σ_{t > p} a(t)
  for (int t = 1; t <= n; ++t) {
    const int o = std::min(t - 1, p);
    T.e[t - 1] = o > 0 ? prediction_error(x, t, coef[o - 1]) : Ddouble{x[t - 1], 0.0};
    if (t > p) {
      tail.add(T.e[t - 1]);
      continue;
    }
    sab.add(T.w[o] * T.e[t - 1] * T.b[o]);
    sbb.add(T.w[o] * T.b[o] * T.b[o]);
  }
  sab.add(tail.value() * T.b[p]);
  sbb.add(T.b[p] * T.b[p] * static_cast<double>(n - p));
  T.mu = sbb.s > 0 ? sab.value() / sbb.value() : Ddouble{};
  for (int t = 1; t <= n; ++t) T.e[t - 1] = T.e[t - 1] - T.mu * T.b[std::min(t - 1, p)];
  return T;
}

// S, and the sums through which it depends on the coefficients: ws[t − 1]
// = Σ_{u <= t} w(u)·e(u)² for t <= p, and G[o − 1][i − 1] = Σ_{t of order
// o} w(t)·e(t)·(x(t − i) − μ), so that ∂S/∂φ(o)(i) = −2·G(o)(i).
struct Sums {
  Ddouble S;
  std::vector<Ddouble> ws;
  std::vector<std::vector<Ddouble>> G;
};

Sums sums(std::span<const float> x, int n, int p, const Terms& T) {
  Sums R{{}, std::vector<Ddouble>(p), std::vector<std::vector<Ddouble>>(p)};
  DdSum S;
  for (int t = 1; t <= p; ++t) {
    const Ddouble we = T.w[t - 1] * T.e[t - 1];
    S.add(we * T.e[t - 1]);
    R.ws[t - 1] = S.value();
    for (int i = 1; i < t; ++i) R.G[t - 2].push_back(we * (Ddouble{x[t - 1 - i], 0.0} - T.mu));
  }
  // The last order's t > p: Σ e(t)·x(t − i) − μ·Σ e(t).
  std::vector<DdSum> ex(p);
  DdSum es;
  for (int t = p + 1; t <= n; ++t) {
    const Ddouble e = T.e[t - 1];
    S.add(e * e);
    es.add(e);
    for (int i = 1; i <= p; ++i) ex[i - 1].add(e * static_cast<double>(x[t - 1 - i]));
  }
  if (p > 0)
    for (int i = 1; i <= p; ++i) R.G[p - 1].push_back(ex[i - 1].value() - T.mu * es.value());
  R.S = S.value();
  return R;
}

// g(k) = ∂D/∂κ(k) of D = n·ln S − Σ_j j·ln(1 − κ(j)²), S profiled over μ
// (at the profiled μ, ∂S/∂μ = 0, so μ's own change drops out), exact to
// the double-double's last bits: n·(∂S/∂κ(k))/S + 2k·κ(k)/(1 − κ(k)²),
// where ∂S/∂κ(k) = −2κ(k)/(1 − κ(k)²)·Σ_{t <= k} w(t)·e(t)² (the weights
// that hold 1 − κ(k)²) − 2·Σ_{o,i} ∂φ(o)(i)/∂κ(k)·G(o)(i). False when a
// component is not finite.
bool gradient(std::span<const float> x, int n, const std::vector<Ddouble>& kappa, std::vector<double>& g) {
  const int p = static_cast<int>(kappa.size());
  const Levinson L = levinson(kappa);
  const Terms T = terms(x, n, kappa, L);
  const Sums R = sums(x, n, p, T);
  for (int k = 1; k <= p; ++k) {
    const Ddouble c = one_minus_sq(kappa[k - 1]), r = kappa[k - 1] / c;
    Ddouble dS = r * R.ws[k - 1] * -2.0;
    for (int o = k; o <= p; ++o)
      for (int i = 1; i <= o; ++i) dS = dS - L.dphi[o - 1][i - 1][k - 1] * R.G[o - 1][i - 1] * 2.0;
    g[k - 1] = (dS * static_cast<double>(n) / R.S + r * (2.0 * k)).hi;
    if (!std::isfinite(g[k - 1])) return false;
  }
  return true;
}

// The deviance at kappa moved by dj along j and dk along k.
double moved(ArmleDeviance dev, std::span<const float> x, int n, std::span<const double> kappa, int j, double dj,
             int k, double dk) {
  std::vector<double> m(kappa.begin(), kappa.end());
  m[j] += dj;
  m[k] += dk;
  return dev(x, n, m);
}

// The Hessian of the deviance dev at kappa by second central
// differences, factorised by dcholdc into a and diag (column-major, order
// p). False when it is not positive definite or not finite.
bool hessian(ArmleDeviance dev, std::span<const float> x, int n, std::span<const double> kappa,
             std::vector<double>& a, std::vector<double>& diag) {
  const int p = static_cast<int>(kappa.size());
  std::vector<double> h(p);
  for (int j = 0; j < p; ++j) h[j] = std::min(kHessStep, 0.25 * (1.0 - std::fabs(kappa[j])));
  const double d0 = moved(dev, x, n, kappa, 0, 0.0, 0, 0.0);
  for (int j = 0; j < p; ++j) {
    a[j * p + j] = (moved(dev, x, n, kappa, j, 2 * h[j], j, 0.0) - 2 * d0 + moved(dev, x, n, kappa, j, -2 * h[j], j, 0.0)) /
                   (4 * h[j] * h[j]);
    for (int k = 0; k < j; ++k)
      a[j * p + k] = (moved(dev, x, n, kappa, j, h[j], k, h[k]) - moved(dev, x, n, kappa, j, h[j], k, -h[k]) -
                      moved(dev, x, n, kappa, j, -h[j], k, h[k]) + moved(dev, x, n, kappa, j, -h[j], k, -h[k])) /
                     (4 * h[j] * h[k]);
  }
  for (double v : a)
    if (!std::isfinite(v)) return false;
  int ier = 0;
  dcholdc(a, p, diag, ier);
  return ier == 0;
}

}  // namespace

bool armle_refine(std::span<const float> x, int n, std::span<double> kappa, ArmleDeviance deviance) {
  const int p = static_cast<int>(kappa.size());
  if (p == 0) return true;
  // Every iterate stays inside the stationary region with room to spare.
  for (double k : kappa)
    if (!(std::fabs(k) < kRefineEdge)) return false;
  std::vector<double> a(p * p), diag(p), g(p), s(p);
  if (!hessian(deviance, x, n, kappa, a, diag)) return false;
  std::vector<Ddouble> k(p);
  for (int j = 0; j < p; ++j) k[j] = {kappa[j], 0.0};
  for (int iter = 0; iter < kRefineMaxIter; ++iter) {
    if (!gradient(x, n, k, g)) return false;
    dcholsl(a, p, diag, g, s);
    double step = 0.0;
    for (int j = 0; j < p; ++j) {
      k[j] = k[j] - Ddouble{s[j], 0.0};
      if (!(std::fabs(k[j].hi) < kRefineEdge)) return false;
      step = std::max(step, std::fabs(s[j]));
    }
    if (step <= kRefineDone) {
      for (int j = 0; j < p; ++j) kappa[j] = k[j].hi;
      return true;
    }
  }
  return false;
}
