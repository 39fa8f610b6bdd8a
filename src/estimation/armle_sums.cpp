// The sums of a series for the AR likelihood (see armle_sums.h).
#include "estimation/armle_sums.h"

#include <cmath>
#include <numbers>

namespace {

// row[d] = Σ_{t = p+1…n} x(t)·x(t − d), d = 0 … p, and tot = Σ_{t = p+1…n}
// x(t), raw (uncentred), each product exact in double, each sum a DdSum
// (leading sums hi, errors lo). The inner loop runs over d so that the
// p + 1 chains of additions are independent (and vectorise).
void raw_row(std::span<const float> x, int n, int p, std::vector<DdSum>& row, DdSum& tot) {
  std::vector<double> hi(p + 1, 0.0), lo(p + 1, 0.0);
  for (int t = p + 1; t <= n; ++t) {
    const double v = x[t - 1];
    const float* lag = &x[t - 1 - p];  // lag[p − d] = x(t − d)
    for (int d = 0; d <= p; ++d) {
      const double u = v * static_cast<double>(lag[p - d]), sum = hi[d] + u, bb = sum - hi[d];
      lo[d] += (hi[d] - (sum - bb)) + (u - bb);
      hi[d] = sum;
    }
    tot.add({v, 0.0});
  }
  row.assign(p + 1, DdSum{});
  for (int d = 0; d <= p; ++d) row[d] = DdSum{hi[d], lo[d]};
}

// The raw cross products and sums of the whole window from its first row:
// moving both lags up by one drops the term of t = n and adds t = p
// (1-based), C(i + 1, j + 1) = C(i, j) − x(n − i)·x(n − j) + x(p − i)·x(p − j).
void raw_window(std::span<const float> x, int n, int p, std::vector<Ddouble>& c, std::vector<Ddouble>& m) {
  std::vector<DdSum> row;
  DdSum tot;
  raw_row(x, n, p, row, tot);
  const int q = p + 1;
  c.assign(q * q, Ddouble{});
  m.assign(q, Ddouble{});
  for (int d = 0; d <= p; ++d) c[d] = row[d].value();
  m[0] = tot.value();
  auto xv = [&](int t) { return static_cast<double>(x[t - 1]); };
  for (int i = 0; i < p; ++i) {
    m[i + 1] = m[i] - Ddouble{xv(n - i), 0.0} + Ddouble{xv(p - i), 0.0};
    for (int j = i; j < p; ++j)
      c[(i + 1) * q + j + 1] = c[i * q + j] - Ddouble{xv(n - i) * xv(n - j), 0.0} + Ddouble{xv(p - i) * xv(p - j), 0.0};
  }
  for (int i = 0; i < q; ++i)
    for (int j = 0; j < i; ++j) c[i * q + j] = c[j * q + i];
}

// The L·D·L' factors of the centred cross products (see armle_sums.h), in
// double-double, rounded into s.ld and s.dl; left empty when a pivot is
// not positive.
void factor(ArmleSums& s) {
  const int q = s.p + 1;
  std::vector<Ddouble> L(q * q), D(q);
  for (int j = 0; j < q; ++j) {
    Ddouble d = s.c[j * q + j];
    for (int k = 0; k < j; ++k) d = d - L[k * q + j] * L[k * q + j] * D[k];
    if (!(d.hi > 0.0)) return;
    D[j] = d;
    for (int i = j + 1; i < q; ++i) {
      Ddouble v = s.c[i * q + j];
      for (int k = 0; k < j; ++k) v = v - L[k * q + i] * L[k * q + j] * D[k];
      L[j * q + i] = v / d;
    }
  }
  for (const Ddouble& v : L) s.ld.push_back(v.hi);
  for (const Ddouble& v : D) s.dl.push_back(v.hi);
}

}  // namespace

ArmleSums armle_sums(std::span<const float> x, int n, int p) {
  ArmleSums s;
  s.n = n;
  s.p = p;
  DdSum all;
  for (int t = 0; t < n; ++t) all.add({x[t], 0.0});
  s.mean = (all.value() / Ddouble{static_cast<double>(n), 0.0}).hi;
  raw_window(x, n, p, s.c, s.m);
  // Centred: Σ (u − a)(v − a) = Σ u·v − a·(Σ u + Σ v) + k·a², k = n − p.
  const int q = p + 1;
  const Ddouble a{s.mean, 0.0}, kaa = a * a * static_cast<double>(n - p);
  for (int i = 0; i < q; ++i)
    for (int j = 0; j < q; ++j) s.c[i * q + j] = s.c[i * q + j] - a * (s.m[i] + s.m[j]) + kaa;
  for (int i = 0; i < q; ++i) s.m[i] = s.m[i] - a * static_cast<double>(n - p);
  for (int t = 1; t <= p; ++t) s.y.push_back(dd_two_sum(x[t - 1], -s.mean));
  for (const Ddouble& v : s.y) s.yd.push_back(v.hi);
  for (const Ddouble& v : s.c) s.cd.push_back(v.hi);
  for (const Ddouble& v : s.m) s.md.push_back(v.hi);
  factor(s);
  return s;
}

namespace {

// Durbin–Levinson into phi, order o's coefficients at phi[(o − 1)·p …]
// (arfit's arlevinson, the same operations, without its allocations).
void levinson_flat(std::span<const double> kappa, std::vector<double>& phi) {
  const int p = static_cast<int>(kappa.size());
  phi.resize(static_cast<std::size_t>(p) * p);
  for (int o = 1; o <= p; ++o) {
    double* cur = &phi[(o - 1) * p];
    const double* prev = o > 1 ? &phi[(o - 2) * p] : nullptr;
    cur[o - 1] = kappa[o - 1];
    for (int i = 1; i < o; ++i) cur[i - 1] = prev[i - 1] - kappa[o - 1] * prev[o - i - 1];
  }
}

// Σ_{t = 1…p} ln w(t) for the weights w[0 … p − 1], their product kept as
// mantissa and binary exponent, which cannot underflow.
double log_product(std::span<const double> w) {
  double mant = 1.0;
  long expo = 0;
  for (double v : w) {
    int e = 0;
    mant = std::frexp(mant * v, &e);
    expo += e;
  }
  return std::log(mant) + static_cast<double>(expo) * std::numbers::ln2;
}

// The tail's quadratic form: fcf = φ̃'·C·φ̃, fm = φ̃'·m, and b = Σ φ̃.
void tail_form(const ArmleSums& s, std::span<const double> f, double& fcf, double& fm, double& b) {
  const int q = s.p + 1;
  fcf = fm = b = 0.0;
  const bool factored = !s.dl.empty();
  for (int i = 0; i < q; ++i) {
    double v = factored ? f[i] : 0.0;  // (L'·φ̃)(i), or (C·φ̃)(i)
    if (factored)
      for (int j = i + 1; j < q; ++j) v += s.ld[i * q + j] * f[j];
    else
      for (int j = 0; j < q; ++j) v += s.cd[i * q + j] * f[j];
    fcf += factored ? s.dl[i] * v * v : f[i] * v;
    fm += f[i] * s.md[i];
    b += f[i];
  }
}

}  // namespace

double armle_sums_deviance(const ArmleSums& s, std::span<const double> kappa, std::span<const double> omk2,
                           double& mu, double& S) {
  const int p = s.p;
  thread_local std::vector<double> phi, w, f;
  levinson_flat(kappa, phi);
  w.assign(p + 1, 1.0);  // w[t − 1] = Π_{j = t…p} (1 − κ(j)²), the inverse error variance of x(t)
  for (int t = p; t >= 1; --t) w[t - 1] = w[t] * omk2[t - 1];
  double saa = 0.0, sab = 0.0, sbb = 0.0;
  for (int t = 1; t <= p; ++t) {
    const double* c = t > 1 ? &phi[(t - 2) * p] : nullptr;  // order t − 1
    double a = s.yd[t - 1], b = 1.0;
    for (int j = 1; j < t; ++j) {
      a -= c[j - 1] * s.yd[t - 1 - j];
      b -= c[j - 1];
    }
    saa += w[t - 1] * a * a;
    sab += w[t - 1] * a * b;
    sbb += w[t - 1] * b * b;
  }
  f.assign(p + 1, 1.0);
  for (int j = 1; j <= p; ++j) f[j] = -phi[(p - 1) * p + j - 1];
  double fcf = 0, fm = 0, b = 0;
  tail_form(s, f, fcf, fm, b);
  saa += fcf;
  sab += b * fm;
  sbb += static_cast<double>(s.n - p) * b * b;
  // The generalised least-squares mean (of the centred series) and the
  // sum of squares at it: Σ w·(a − μ·b)² = saa − 2μ·sab + μ²·sbb.
  const double mc = sbb > 0 ? sab / sbb : 0.0;
  S = saa - mc * sab;
  mu = mc + s.mean;
  return s.n * std::log(S / s.n) - log_product(std::span<const double>(w).first(p));
}

namespace {

// g[k − 1] = Σ_{o, i} ∂φ(o)(i)/∂κ(k)·lam[(o − 1)·p + i − 1] by the
// adjoint of the Durbin–Levinson recursion (reverse mode, O(p²) where the
// derivatives themselves are O(p³)): from order p down, lam's row o − 1
// collects the weight of φ(o) through every later order, and φ(o)(i) =
// φ(o − 1)(i) − κ(o)·φ(o − 1)(o − i), φ(o)(o) = κ(o), passes it on to κ(o)
// and to φ(o − 1). lam is overwritten.
void levinson_adjoint(std::span<const double> kappa, const std::vector<double>& phi, std::vector<double>& lam,
                      std::vector<double>& g) {
  const int p = static_cast<int>(kappa.size());
  g.assign(p, 0.0);
  for (int o = p; o >= 1; --o) {
    const double* l = &lam[(o - 1) * p];
    double gk = l[o - 1];
    for (int i = 1; i < o; ++i) {
      gk -= l[i - 1] * phi[(o - 2) * p + o - i - 1];
      lam[(o - 2) * p + i - 1] += l[i - 1];
      lam[(o - 2) * p + o - i - 1] -= kappa[o - 1] * l[i - 1];
    }
    g[o - 1] = gk;
  }
}

// The terms of S = Σ_t w(t)·e(t)², e(t) = a(t) − μ·b(t), of the first p
// values and of the tail's sums (see armle_sums.h), at the profiled μ:
// ws[k − 1] = Σ_{t <= k} w(t)·e(t)², and G[(o − 1)·p + i − 1] =
// Σ_{t of order o} w(t)·e(t)·(y(t − i) − μ), so that ∂S/∂φ(o)(i) =
// −2·G(o)(i) (Brockwell & Davis, §5.2, for the orders of the first p).
struct Profile {
  std::vector<double> phi, w, b, e, f, cf, ws, G;
  double S = 0.0;
};

// The first p values' weights w, b by order and a(t) (into e), with their
// parts of the mean's normal equation, sab = Σ w·a·b and sbb = Σ w·b².
void head(const ArmleSums& s, std::span<const double> kappa, std::span<const double> omk2, Profile& P,
          double& sab, double& sbb) {
  const int p = s.p, q = p + 1;
  levinson_flat(kappa, P.phi);
  P.w.assign(q, 1.0);
  P.b.assign(q, 1.0);  // b[o] = 1 − Σ φ(o)
  P.e.assign(p, 0.0);
  for (int t = p; t >= 1; --t) P.w[t - 1] = P.w[t] * omk2[t - 1];
  for (int o = 1; o <= p; ++o)
    for (int i = 1; i <= o; ++i) P.b[o] -= P.phi[(o - 1) * p + i - 1];
  sab = sbb = 0.0;
  for (int t = 1; t <= p; ++t) {
    double a = s.yd[t - 1];
    for (int i = 1; i < t; ++i) a -= P.phi[(t - 2) * p + i - 1] * s.yd[t - 1 - i];
    P.e[t - 1] = a;
    sab += P.w[t - 1] * a * P.b[t - 1];
    sbb += P.w[t - 1] * P.b[t - 1] * P.b[t - 1];
  }
}

void profile(const ArmleSums& s, std::span<const double> kappa, std::span<const double> omk2, Profile& P) {
  const int p = s.p, q = p + 1;
  double sab = 0.0, sbb = 0.0;
  head(s, kappa, omk2, P, sab, sbb);
  P.f.assign(q, 1.0);
  for (int j = 1; j <= p; ++j) P.f[j] = -P.phi[(p - 1) * p + j - 1];
  P.cf.assign(q, 0.0);
  double fcf = 0.0, fm = 0.0;
  for (int i = 0; i < q; ++i) {
    for (int j = 0; j < q; ++j) P.cf[i] += s.cd[i * q + j] * P.f[j];
    fcf += P.f[i] * P.cf[i];
    fm += P.f[i] * s.md[i];
  }
  const double bp = P.b[p], k = static_cast<double>(s.n - p);
  sab += bp * fm;
  sbb += k * bp * bp;
  const double mu = sbb > 0 ? sab / sbb : 0.0;
  P.ws.assign(p, 0.0);
  P.G.assign(static_cast<std::size_t>(p) * p, 0.0);
  double S = 0.0;
  for (int t = 1; t <= p; ++t) {
    const double et = P.e[t - 1] - mu * P.b[t - 1], we = P.w[t - 1] * et;
    S += we * et;
    P.ws[t - 1] = S;
    for (int i = 1; i < t; ++i) P.G[(t - 2) * p + i - 1] = we * (s.yd[t - 1 - i] - mu);
  }
  for (int i = 1; i <= p; ++i) P.G[(p - 1) * p + i - 1] = P.cf[i] - mu * bp * s.md[i] - mu * fm + k * mu * mu * bp;
  P.S = S + fcf - 2.0 * mu * bp * fm + k * mu * mu * bp * bp;
}

}  // namespace

void armle_sums_gradient(const ArmleSums& s, std::span<const double> kappa, std::span<const double> omk2,
                         std::span<double> gz) {
  const int p = s.p;
  thread_local Profile P;
  thread_local std::vector<double> dg;
  profile(s, kappa, omk2, P);
  levinson_adjoint(kappa, P.phi, P.G, dg);
  // ∂D/∂z(k) = (1 − κ(k)²)·∂D/∂κ(k) = n·[−2κ(k)·ws(k) − 2(1 − κ(k)²)·Σ
  // ∂φ(o)(i)/∂κ(k)·G(o)(i)]/S + 2k·κ(k), the weights w(t <= k) holding the
  // factor 1 − κ(k)².
  for (int k = 1; k <= p; ++k) {
    const double dS = -2.0 * kappa[k - 1] * P.ws[k - 1] - 2.0 * omk2[k - 1] * dg[k - 1];
    gz[k - 1] = s.n * dS / P.S + 2.0 * k * kappa[k - 1];
  }
}
