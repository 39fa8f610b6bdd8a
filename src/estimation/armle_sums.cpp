// The sums of a series for the AR likelihood (see armle_sums.h).
#include "estimation/armle_sums.h"

#include <cmath>
#include <numbers>

namespace {

// row[d] = Σ_{t = p+1…n} x(t)·x(t − d), d = 0 … p, and tot = Σ_{t = p+1…n}
// x(t), raw (uncentred), each product exact in double. The inner loop runs
// over d so that the p + 1 chains of additions are independent.
void raw_row(std::span<const float> x, int n, int p, std::vector<DdSum>& row, DdSum& tot) {
  row.assign(p + 1, DdSum{});
  for (int t = p + 1; t <= n; ++t) {
    const double v = x[t - 1];
    for (int d = 0; d <= p; ++d) row[d].add({v * static_cast<double>(x[t - 1 - d]), 0.0});
    tot.add({v, 0.0});
  }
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
  for (int i = 0; i < q; ++i) {
    double v = 0.0;
    for (int j = 0; j < q; ++j) v += s.cd[i * q + j] * f[j];
    fcf += f[i] * v;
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
