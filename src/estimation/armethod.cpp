// One method of the method list fitted to a series (see armethod.h).
#include "estimation/armethod.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "estimation/arburg.h"
#include "estimation/armle.h"
#include "estimation/arols.h"
#include "estimation/arsums.h"
#include "estimation/far.h"

namespace {

std::vector<int> first_lags(int p) {
  std::vector<int> L(p);
  for (int j = 0; j < p; ++j) L[j] = j + 1;
  return L;
}

// Far's workspace and equations for fit lag k, from cr's, which are made
// once for every yw method of the series (the same bits as cr's own).
struct YwEquations {
  int k = 0;
  std::vector<double> a, rhs, diag, c;
  std::span<double> work;
  double m = 0, c0 = 0;
  YwEquations(std::span<const float> x, int n, int k_, ArShared::YwEquations& sh) : k(k_), diag(k_) {
    if (!sh.made) {
      sh.made = true;
      sh.work.resize(farwork(k));
      sh.a.resize(static_cast<std::size_t>(k) * k);
      sh.rhs.resize(k);
      sh.c.resize(k);
      cr(x, sh.a, sh.rhs, sh.c, sh.work, sh.m, sh.c0, n, k);
    }
    work = sh.work;
    a = sh.a;
    rhs = sh.rhs;
    c = sh.c;
    m = sh.m;
    c0 = sh.c0;
  }
};

// far's results in single precision, as an ArFit.
void from_far(std::span<const double> phi, std::span<const float> se, std::span<const float> e,
              std::span<const int> L, int count, double m, float adjr2, float s, ArFit& fit) {
  fit.L.assign(L.begin(), L.begin() + count);
  fit.phi.assign(phi.begin(), phi.begin() + count);
  fit.se.assign(se.begin(), se.begin() + count);
  fit.t.resize(count);
  double sphi = 0.0;
  for (int j = 0; j < count; ++j) {
    fit.t[j] = static_cast<float>(phi[j]) / se[j];
    sphi += phi[j];
  }
  fit.e.assign(e.begin(), e.end());
  fit.first = count > 0 ? fit.L.back() + 1 : 1;
  fit.mean = m;
  fit.icept = m * (1.0 - sphi);
  fit.adjr2 = adjr2;
  fit.s = s;
}

void yw_t(std::span<const float> x, int n, int k, float alpha, ArFit& fit, Unit& u) {
  std::vector<double> phi(k);
  std::vector<float> se(k), e(n);
  std::vector<int> L(k);
  float adjr2 = 0, s = 0;
  int count = 0, ier = 0;
  far(x, phi, se, e, L, adjr2, s, n, k, count, alpha, ier, u);
  if (ier != 0) {
    fit.status = kArSingular;
    return;
  }
  double m = 0.0;
  for (int t = 0; t < n; ++t) m += x[t];
  from_far(phi, se, e, L, count, m / n, count > 0 ? adjr2 : 0.0f, count > 0 ? s : 0.0f, fit);
}

// One pass of far's ar on the equations of order p (lags 1 … p).
void yw_order(std::span<const float> x, int n, YwEquations& q, int p, ArFit& fit, Unit& u) {
  if (p == 0) {
    from_far({}, {}, std::vector<float>(n), {}, 0, q.m, 0.0f, 0.0f, fit);
    return;
  }
  std::vector<int> L = first_lags(p);
  if (p < q.k) reduce(q.a, q.rhs, q.c, q.c0, p, L);
  std::vector<double> phi(p);
  std::vector<float> se(p), e(n);
  float adjr2 = 0, s = 0;
  int ier = 0, count = 0;
  // alpha = 1: the pass's own test does not matter, every lag stays.
  ar(x, phi, se, e, q.a, q.rhs, q.diag, q.c, q.work, n, q.m, q.c0, adjr2, s, 1.0f, ier, L, p,
     count, u);
  if (ier != 0) {
    fit.status = kArSingular;
    return;
  }
  from_far(phi, se, e, first_lags(p), p, q.m, adjr2, s, fit);
}

// Partial autocorrelations from the autocovariances (Durbin–Levinson).
bool yw_pacf(const YwEquations& q, std::vector<double>& kappa) {
  kappa.assign(q.k, 0.0);
  std::vector<double> phi(q.k), next(q.k);
  double v = q.c0;
  for (int p = 1; p <= q.k; ++p) {
    if (!(v > 0)) return false;
    double num = q.c[p - 1];
    for (int j = 1; j < p; ++j) num -= phi[j - 1] * q.c[p - j - 1];
    const double kp = num / v;
    for (int j = 1; j < p; ++j) next[j - 1] = phi[j - 1] - kp * phi[p - j - 1];
    next[p - 1] = kp;
    std::swap(phi, next);
    kappa[p - 1] = kp;
    v *= 1.0 - kp * kp;
  }
  return true;
}

// The lag moments over t = k+1 … n from far's autocovariances about the
// mean m (the sums over every t): each lag's products less the k − j of
// them whose later time is 1 … k, O(k²) beyond what cr made.
LagMoments yw_lags(std::span<const float> x, int n, const YwEquations& q) {
  const int k = q.k;
  std::vector<double> y(k), row(k + 1);
  for (int t = 0; t < k; ++t) y[t] = x[t] - q.m;
  for (int j = 0; j <= k; ++j) {
    double head = 0.0;
    for (int t = j; t < k; ++t) head += y[t] * y[t - j];
    row[j] = (j == 0 ? q.c0 : q.c[j - 1]) - head;
  }
  const double cs0 = sum_of(x.data() + k, static_cast<std::size_t>(n - k)) - (n - k) * q.m;
  LagMoments lm;
  lagmoments_from_row(x, n, k + 1, k, q.m, row, cs0, lm);
  return lm;
}

// The residual sums of squares of the orders 0 … k from each order's
// coefficients with the level m, all over t = k+1 … n. Each comes from
// the centred cross products G of x(t), x(t−1) … x(t−k) over those t and
// their means μ, in O(p²) once G is made: e(t) = vᵀ(z(t) − μ) + d with
// v = (1, −φ(1) … −φ(p)), d = μ(0) − Σ φ(j)·μ(j) − c, so
// SSE = vᵀGv + (n − k)·d².
std::vector<double> nested_sse(const LagMoments& lm, int n, int k, double m,
                               std::span<const double> kappa) {
  std::vector<double> sse(k + 1), v(k + 1), phi(k), next(k);
  const std::vector<double>& g = lm.g;
  const std::vector<double>& mu = lm.means;
  const int N = k + 1, obs = n - k;
  for (int p = 0; p <= k; ++p) {
    // Order p's coefficients from order p − 1's (arlevinson's recursion).
    if (p > 0) {
      for (int j = 1; j < p; ++j) next[j - 1] = phi[j - 1] - kappa[p - 1] * phi[p - j - 1];
      next[p - 1] = kappa[p - 1];
      std::swap(phi, next);
    }
    v[0] = 1.0;
    double sphi = 0.0, d = mu[0];
    for (int j = 1; j <= p; ++j) {
      v[j] = -phi[j - 1];
      sphi += phi[j - 1];
      d -= phi[j - 1] * mu[j];
    }
    d -= m * (1.0 - sphi);
    // vᵀGv from G's upper triangle, the terms off the diagonal twice.
    double q = 0.0;
    for (int j = 0; j <= p; ++j) {
      double row = 0.0;
      for (int i = 0; i < j; ++i) row += g[static_cast<std::size_t>(j) * N + i] * v[i];
      q += v[j] * (2.0 * row + g[static_cast<std::size_t>(j) * N + j] * v[j]);
    }
    sse[p] = std::max(0.0, q + obs * d * d);
  }
  return sse;
}

// The criterion `rule` of the orders 0 … k from their sums of squares over
// the n − k observations t = k+1 … n (their likelihoods made once for all
// the criteria).
std::vector<double> conditional_ic(ArShared::Orders& o, int n, int k, ArRule rule) {
  if (o.llf.empty())
    for (int p = 0; p <= k; ++p) o.llf.push_back(arcondllf(o.sse[p], n - k));
  // aic, bic and hqc charge every parameter alike: the charge of one,
  // −2·0 + c, is c itself, and c·kpar is arcriterion's own product.
  const double per = arcriterion(rule, 0.0, n - k, 1);
  std::vector<double> ic(k + 1);
  for (int p = 0; p <= k; ++p)
    ic[p] = rule == ArRule::aicc ? arcriterion(rule, o.llf[p], n - k, p + 1)
                                 : -2.0 * o.llf[p] + per * (p + 1);
  return ic;
}

bool is_criterion(ArRule r) { return r != ArRule::t && r != ArRule::full; }

// The cross products and means of the lags 0 … k over t = k+1 … n, made
// once for every method of the series that needs them.
const LagMoments& lags_of(std::span<const float> x, int n, int k, ArShared& sh) {
  if (!sh.lags.covers(k + 1, k)) lagmoments(x, n, k + 1, k, sh.lags);
  return sh.lags;
}

// The fit of order p (lags 1 … p) into fit, made by make(f) once for all
// the methods of the series with this estimator; fit keeps its own criteria
// and chosen order. A failed fit is made again by a method that needs it,
// so that its messages are written each time.
template <class Make>
void order_fit(ArShared::Orders& o, int p, ArFit& fit, Make make) {
  auto c = std::find_if(o.final.begin(), o.final.end(),
                        [p](const ArShared::Order& f) { return f.fit.count() == p; });
  if (c == o.final.end()) {
    ArShared::Order made;
    make(made.fit);
    if (made.fit.status != kArOk) {
      fit.status = made.fit.status;
      return;
    }
    made.made = true;
    o.final.push_back(std::move(made));
    c = o.final.end() - 1;
  }
  std::vector<double> ic = std::move(fit.ic);
  const int order = fit.order;
  fit = c->fit;
  fit.ic = std::move(ic);
  fit.order = order;
}

void yw_method(std::span<const float> x, int n, int k, float alpha, ArRule rule, ArFit& fit, Unit& u,
               ArShared& sh) {
  if (rule == ArRule::t) return yw_t(x, n, k, alpha, fit, u);
  ArShared::Orders& o = sh.of(ArEstimator::yw);
  // The equations, made when this method needs them (its order's fit and
  // the orders' criteria may both be made already), then reduced to the
  // chosen order by its fit.
  std::optional<YwEquations> eq;
  auto equations = [&]() -> YwEquations& {
    if (!eq) eq.emplace(x, n, k, sh.yw);
    return *eq;
  };
  int p = k;
  if (is_criterion(rule)) {
    if (!o.made) {
      const YwEquations& q = equations();
      std::vector<double> kappa;
      o.made = true;
      o.status = yw_pacf(q, kappa) ? kArOk : kArSingular;
      if (o.status == kArOk) o.sse = nested_sse(yw_lags(x, n, q), n, k, q.m, kappa);
    }
    if (o.status != kArOk) {
      fit.status = o.status;
      return;
    }
    fit.ic = conditional_ic(o, n, k, rule);
    p = fit.order = arbest(fit.ic);
  }
  order_fit(o, p, fit, [&](ArFit& f) { yw_order(x, n, equations(), p, f, u); });
}

// The two-sided normal test of the t rule: P(|Z| < |t|) > 1 − alpha.
bool passes(double t, float alpha) {
  return std::erf(std::fabs(t) / std::sqrt(2.0)) > 1.0 - static_cast<double>(alpha);
}

void ols_t(std::span<const float> x, int n, int k, float alpha, ArFit& fit, ArShared& sh) {
  const LagMoments* lm = &lags_of(x, n, k, sh);
  std::vector<int> L = first_lags(k);
  // Every pass that goes on drops at least one lag.
  for (int pass = 0; pass < k; ++pass) {
    fit.status = arols(x, n, k + 1, L, fit, lm);
    if (fit.status != kArOk) return;
    std::vector<int> kept;
    for (int j = 0; j < fit.count(); ++j)
      if (passes(fit.t[j], alpha)) kept.push_back(L[j]);
    if (kept.size() == L.size()) return;
    L = kept;
    if (L.empty()) break;
  }
  fit.status = arols(x, n, k + 1, L, fit, lm);
}

void ols_method(std::span<const float> x, int n, int k, float alpha, ArRule rule, ArFit& fit,
                ArShared& sh) {
  if (rule == ArRule::t) return ols_t(x, n, k, alpha, fit, sh);
  ArShared::Orders& o = sh.of(ArEstimator::ols);
  int p = k;
  if (is_criterion(rule)) {
    if (!o.made) {
      o.made = true;
      o.status = arolsorders(x, n, k, o.sse, &lags_of(x, n, k, sh)) != kArOk ? kArSingular : kArOk;
    }
    if (o.status != kArOk) {
      fit.status = o.status;
      return;
    }
    fit.ic = conditional_ic(o, n, k, rule);
    p = fit.order = arbest(fit.ic);
  }
  order_fit(o, p, fit,
            [&](ArFit& f) { f.status = arols(x, n, k + 1, first_lags(p), f, &lags_of(x, n, k, sh)); });
}

// Burg's partial autocorrelations and mean of the series, made once for
// every burg method of it (arburg) or every mle method (arburg_serial).
const ArShared::Burg& burg_of(std::span<const float> x, int n, int k, ArShared& sh,
                              bool serial = false) {
  ArShared::Burg& b = serial ? sh.mle_start : sh.burg;
  if (!b.made) {
    b.made = true;
    b.ok = (serial ? arburg_serial : arburg)(x, n, k, b.kappa, b.mean);
  }
  return b;
}

void burg_method(std::span<const float> x, int n, int k, ArRule rule, ArFit& fit, ArShared& sh) {
  const ArShared::Burg& b = burg_of(x, n, k, sh);
  if (!b.ok) {
    fit.status = kArSingular;
    return;
  }
  const std::vector<double>& kappa = b.kappa;
  const double m = b.mean;
  ArShared::Orders& o = sh.of(ArEstimator::burg);
  int p = k;
  if (is_criterion(rule)) {
    if (!o.made) {
      o.made = true;
      o.sse = nested_sse(lags_of(x, n, k, sh), n, k, m, kappa);
    }
    fit.ic = conditional_ic(o, n, k, rule);
    p = fit.order = arbest(fit.ic);
  }
  order_fit(o, p, fit, [&](ArFit& f) {
    f.L = first_lags(p);
    f.phi = p > 0 ? arlevinson(std::span<const double>(kappa).first(p)).back() : std::vector<double>{};
    double sphi = 0.0;
    for (double v : f.phi) sphi += v;
    f.icept = m * (1.0 - sphi);
    // sigma2 = SSE/(n − p), over t = p+1 … n.
    LagMoments wide;
    if (p < k) lagmoments_widen(x, n, lags_of(x, n, k, sh), p + 1, p, wide);
    f.status = arstats(x, n, p + 1, f, p < k ? &wide : &lags_of(x, n, k, sh));
  });
}

// The maximum likelihood fit of order p, made once for every mle method of
// the series, from Burg's estimate of that order (Burg's orders are nested).
const ArShared::Order& mle_order(std::span<const float> x, int n, int p, const std::vector<double>& kappa,
                                 ArShared::Orders& o) {
  if (o.fits.empty()) o.fits.resize(kappa.size() + 1);
  ArShared::Order& f = o.fits[p];
  if (!f.made) {
    f.made = true;
    f.status = armle(x, n, p, std::span<const double>(kappa).first(p), f.fit);
  }
  return f;
}

void mle_method(std::span<const float> x, int n, int k, ArRule rule, ArFit& fit, ArShared& sh) {
  const ArShared::Burg& b = burg_of(x, n, k, sh, true);
  if (!b.ok) {
    fit.status = kArSingular;
    return;
  }
  ArShared::Orders& o = sh.of(ArEstimator::mle);
  const int lo = is_criterion(rule) ? 0 : k;
  std::vector<double> ic;
  for (int p = lo; p <= k; ++p) {
    if (mle_order(x, n, p, b.kappa, o).status != kArOk) {
      fit.status = kArNotConverged;
      return;
    }
    ic.push_back(arcriterion(rule, o.fits[p].fit.loglik, n, p + 2));
  }
  const int chosen = is_criterion(rule) ? arbest(ic) : 0;
  fit = o.fits[lo + chosen].fit;
  if (is_criterion(rule)) {
    fit.ic = std::move(ic);
    fit.order = chosen;
  }
  const double mu = fit.mean, sigma2 = fit.sigma2, loglik = fit.loglik;
  fit.status = arstats(x, n, fit.count() + 1, fit);
  fit.mean = mu;
  fit.sigma2 = sigma2;
  fit.loglik = loglik;
}

}  // namespace

void armethod(std::span<const float> x, int n, int k, float alpha, ArMethod method, ArFit& fit,
              Unit& u, ArShared* shared) {
  ArShared own;
  ArShared& sh = shared ? *shared : own;
  fit = ArFit{};
  switch (method.est) {
    case ArEstimator::yw: return yw_method(x, n, k, alpha, method.rule, fit, u, sh);
    case ArEstimator::ols: return ols_method(x, n, k, alpha, method.rule, fit, sh);
    case ArEstimator::burg: return burg_method(x, n, k, method.rule, fit, sh);
    case ArEstimator::mle: return mle_method(x, n, k, method.rule, fit, sh);
  }
}
