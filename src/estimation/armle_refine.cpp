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
// Largest step of the Hessian's differences of the gradient; smaller near
// |κ| = 1, where it stays a quarter of the distance to it.
constexpr double kHessStep = 0x1p-13;

const Ddouble kOne{1.0, 0.0};

// 1 − κ² as (1 − κ)(1 + κ), without the cancellation of 1 − κ·κ.
Ddouble one_minus_sq(Ddouble k) { return (kOne - k) * (kOne + k); }

// The Durbin–Levinson coefficients of every order 1 … p (arfit's
// arlevinson in double-double): phi[o − 1][i − 1] = φ(o)(i).
struct Levinson {
  std::vector<std::vector<Ddouble>> phi;
};

Levinson levinson(const std::vector<Ddouble>& kappa) {
  const int p = static_cast<int>(kappa.size());
  Levinson L;
  for (int o = 1; o <= p; ++o) {
    std::vector<Ddouble> cur(o);
    cur[o - 1] = kappa[o - 1];
    for (int i = 1; i < o; ++i) cur[i - 1] = L.phi.back()[i - 1] - kappa[o - 1] * L.phi.back()[o - i - 1];
    L.phi.push_back(std::move(cur));
  }
  return L;
}

// g[k − 1] = Σ_{o, i} ∂φ(o)(i)/∂κ(k)·lam[o − 1][i − 1] by the adjoint of
// the Durbin–Levinson recursion (reverse mode, O(p²)): from order p down,
// lam[o − 1] collects the weight of φ(o) through every later order, and
// φ(o)(i) = φ(o − 1)(i) − κ(o)·φ(o − 1)(o − i), φ(o)(o) = κ(o), passes it
// on to κ(o) and to φ(o − 1).
std::vector<Ddouble> adjoint(const std::vector<Ddouble>& kappa, const Levinson& L,
                             std::vector<std::vector<Ddouble>> lam) {
  const int p = static_cast<int>(kappa.size());
  std::vector<Ddouble> g(p);
  for (int o = p; o >= 1; --o) {
    Ddouble gk = lam[o - 1][o - 1];
    for (int i = 1; i < o; ++i) {
      const Ddouble li = lam[o - 1][i - 1];
      gk = gk - li * L.phi[o - 2][o - i - 1];
      lam[o - 2][i - 1] = lam[o - 2][i - 1] + li;
      lam[o - 2][o - i - 1] = lam[o - 2][o - i - 1] - kappa[o - 1] * li;
    }
    g[o - 1] = gk;
  }
  return g;
}

// The terms of armle's S(κ) = Σ_t w(t)·e(t)², e(t) = a(t) − μ·b(t) the
// prediction error of x(t) from order o = min(t − 1, p), w(t) = Π_{j >= t}
// (1 − κ(j)²) (1 for t > p); w and b depend on t only through o, and are
// kept by o, and e only for the first p values (those beyond are in the
// sums' quadratic form, armle_sums.h). Everything is of the centred series;
// μ is profiled: the weighted least-squares mean.
struct Terms {
  std::vector<Ddouble> w, b, e, f;  // f = φ̃ = (1, −φ(p)(1 … p))
  Ddouble mu;
};

// φ̃'·v for the p + 1 values v.
Ddouble tilde_dot(const std::vector<Ddouble>& f, std::span<const Ddouble> v) {
  Ddouble r;
  for (std::size_t i = 0; i < f.size(); ++i) r = r + f[i] * v[i];
  return r;
}

Terms terms(const ArmleSums& s, const std::vector<Ddouble>& kappa, const Levinson& L) {
  const int p = s.p;
  Terms T{std::vector<Ddouble>(p + 1, kOne), std::vector<Ddouble>(p + 1, kOne), std::vector<Ddouble>(p),
          std::vector<Ddouble>(p + 1, kOne), {}};
  for (int o = p; o >= 1; --o) T.w[o - 1] = T.w[o] * one_minus_sq(kappa[o - 1]);
  for (int o = 1; o <= p; ++o)
    for (int i = 1; i <= o; ++i) T.b[o] = T.b[o] - L.phi[o - 1][i - 1];
  for (int i = 1; i <= p; ++i) T.f[i] = -L.phi[p - 1][i - 1];
  DdSum sab, sbb;
  for (int t = 1; t <= p; ++t) {
    const int o = t - 1;
    Ddouble e = s.y[t - 1];
    for (int i = 1; i <= o; ++i) e = e - L.phi[o - 1][i - 1] * s.y[t - 1 - i];
    T.e[t - 1] = e;
    sab.add(T.w[o] * e * T.b[o]);
    sbb.add(T.w[o] * T.b[o] * T.b[o]);
  }
  // t > p: Σ a(t) = φ̃'·m, and n − p terms of b(p)².
  sab.add(tilde_dot(T.f, s.m) * T.b[p]);
  sbb.add(T.b[p] * T.b[p] * static_cast<double>(s.n - p));
  T.mu = sbb.s > 0 ? sab.value() / sbb.value() : Ddouble{};
  for (int t = 1; t <= p; ++t) T.e[t - 1] = T.e[t - 1] - T.mu * T.b[t - 1];
  return T;
}

// S, and the sums through which it depends on the coefficients: ws[t − 1]
// = Σ_{u <= t} w(u)·e(u)² for t <= p, and G[o − 1][i − 1] = Σ_{t of order
// o} w(t)·e(t)·(y(t − i) − μ), so that ∂S/∂φ(o)(i) = −2·G(o)(i). For
// order p (t > p), with e(t) = φ̃'·X(t) − μ·b: G(p)(i) = (C·φ̃)(i) −
// μ·b·m(i) − μ·φ̃'·m + (n − p)·μ²·b, and Σ e(t)² = φ̃'·C·φ̃ − 2μ·b·φ̃'·m +
// (n − p)·μ²·b².
struct Sums {
  Ddouble S;
  std::vector<Ddouble> ws;
  std::vector<std::vector<Ddouble>> G;
};

Sums sums(const ArmleSums& s, const Terms& T) {
  const int p = s.p, q = p + 1;
  Sums R{{}, std::vector<Ddouble>(p), std::vector<std::vector<Ddouble>>(p)};
  DdSum S;
  for (int t = 1; t <= p; ++t) {
    const Ddouble we = T.w[t - 1] * T.e[t - 1];
    S.add(we * T.e[t - 1]);
    R.ws[t - 1] = S.value();
    for (int i = 1; i < t; ++i) R.G[t - 2].push_back(we * (s.y[t - 1 - i] - T.mu));
  }
  std::vector<Ddouble> cf(q);
  for (int i = 0; i < q; ++i) cf[i] = tilde_dot(T.f, std::span<const Ddouble>(s.c).subspan(i * q, q));
  const Ddouble fm = tilde_dot(T.f, s.m), b = T.b[p], k{static_cast<double>(s.n - p), 0.0};
  const Ddouble mb = T.mu * b, shift = T.mu * fm - T.mu * mb * k;
  S.add(tilde_dot(T.f, cf) - mb * fm * 2.0 + mb * mb * k);
  for (int i = 1; i <= p; ++i) R.G[p - 1].push_back(cf[i] - mb * s.m[i] - shift);
  R.S = S.value();
  return R;
}

// g(k) = ∂D/∂κ(k) of D = n·ln S − Σ_j j·ln(1 − κ(j)²), S profiled over μ
// (at the profiled μ, ∂S/∂μ = 0, so μ's own change drops out), exact to
// the double-double's last bits: n·(∂S/∂κ(k))/S + 2k·κ(k)/(1 − κ(k)²),
// where ∂S/∂κ(k) = −2κ(k)/(1 − κ(k)²)·Σ_{t <= k} w(t)·e(t)² (the weights
// that hold 1 − κ(k)²) − 2·Σ_{o,i} ∂φ(o)(i)/∂κ(k)·G(o)(i). False when a
// component is not finite.
bool gradient(const ArmleSums& s, const std::vector<Ddouble>& kappa, std::vector<double>& g) {
  const int p = s.p, n = s.n;
  const Levinson L = levinson(kappa);
  const Terms T = terms(s, kappa, L);
  const Sums R = sums(s, T);
  const std::vector<Ddouble> dg = adjoint(kappa, L, R.G);
  for (int k = 1; k <= p; ++k) {
    const Ddouble c = one_minus_sq(kappa[k - 1]), r = kappa[k - 1] / c;
    const Ddouble dS = r * R.ws[k - 1] * -2.0 - dg[k - 1] * 2.0;
    g[k - 1] = (dS * static_cast<double>(n) / R.S + r * (2.0 * k)).hi;
    if (!std::isfinite(g[k - 1])) return false;
  }
  return true;
}

// The double-precision gradient ∂D/∂κ (armle_sums_gradient, in z, over
// 1 − κ²) at kappa moved by dj along j into g; m and omk2 are scratch.
void moved_gradient(const ArmleSums& s, std::span<const double> kappa, int j, double dj, std::vector<double>& m,
                    std::vector<double>& omk2, std::vector<double>& g) {
  m.assign(kappa.begin(), kappa.end());
  m[j] += dj;
  for (std::size_t i = 0; i < m.size(); ++i) omk2[i] = (1.0 - m[i]) * (1.0 + m[i]);
  armle_sums_gradient(s, m, omk2, g);
  for (std::size_t i = 0; i < m.size(); ++i) g[i] /= omk2[i];
}

// The Hessian of the deviance at kappa by central differences of its
// double-precision gradient, symmetrised, factorised by dcholdc into a and
// diag (column-major, order p, lower triangle). False when it is not
// positive definite or not finite.
bool hessian(const ArmleSums& s, std::span<const double> kappa, std::vector<double>& a,
             std::vector<double>& diag) {
  const int p = static_cast<int>(kappa.size());
  std::vector<double> m(p), omk2(p), up(p), down(p), c(p * p);  // c[j·p + k] = ∂g(k)/∂κ(j)
  for (int j = 0; j < p; ++j) {
    const double h = std::min(kHessStep, 0.25 * (1.0 - std::fabs(kappa[j])));
    moved_gradient(s, kappa, j, h, m, omk2, up);
    moved_gradient(s, kappa, j, -h, m, omk2, down);
    for (int k = 0; k < p; ++k) c[j * p + k] = (up[k] - down[k]) / (2 * h);
  }
  for (int j = 0; j < p; ++j)
    for (int k = 0; k <= j; ++k) a[j * p + k] = 0.5 * (c[j * p + k] + c[k * p + j]);
  for (double v : a)
    if (!std::isfinite(v)) return false;
  int ier = 0;
  dcholdc(a, p, diag, ier);
  return ier == 0;
}

}  // namespace

bool armle_refine(const ArmleSums& sums, std::span<double> kappa) {
  const int p = static_cast<int>(kappa.size());
  if (p == 0) return true;
  // Every iterate stays inside the stationary region with room to spare.
  for (double k : kappa)
    if (!(std::fabs(k) < kRefineEdge)) return false;
  std::vector<double> a(p * p), diag(p), g(p), s(p);
  if (!hessian(sums, kappa, a, diag)) return false;
  std::vector<Ddouble> k(p);
  for (int j = 0; j < p; ++j) k[j] = {kappa[j], 0.0};
  for (int iter = 0; iter < kRefineMaxIter; ++iter) {
    if (!gradient(sums, k, g)) return false;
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
