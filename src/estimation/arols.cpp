// Conditional least squares of an autoregression (see arols.h).
#include "estimation/arols.h"

#include "estimation/dcholdc.h"
#include "estimation/dcholsl.h"

int arols(std::span<const float> x, int n, int first, std::span<const int> L, ArFit& fit) {
  const int np = static_cast<int>(L.size());
  const int m = n - first + 1;
  double ybar = 0.0;
  for (int t = first; t <= n; ++t) ybar += x[t - 1];
  ybar /= m;
  std::vector<double> xb(np), g, gy(np, 0.0), diag(np), gram;
  lagmeans(x, n, first, L, xb);
  fit.L.assign(L.begin(), L.end());
  fit.phi.assign(np, 0.0);
  if (np > 0) {
    // The cross products of lag 0 (x(t) itself) and the lags L.
    std::vector<int> with0(L.begin(), L.end());
    with0.push_back(0);
    std::vector<double> all;
    laggram(x, n, first, with0, xb, all);
    g.assign(static_cast<std::size_t>(np) * np, 0.0);
    for (int j = 0; j < np; ++j) {
      for (int i = 0; i <= j; ++i) g[static_cast<std::size_t>(j) * np + i] = all[static_cast<std::size_t>(j) * (np + 1) + i];
      gy[j] = all[static_cast<std::size_t>(np) * (np + 1) + j];
    }
    gram = g;  // the standard errors' X_cᵀX_c: the same lags and observations
    int ier = 0;
    dcholdc(g, np, diag, ier);
    if (ier != 0) return kArSingular;
    dcholsl(g, np, diag, gy, fit.phi);
  }
  fit.icept = ybar;
  for (int j = 0; j < np; ++j) fit.icept -= fit.phi[j] * xb[j];
  const int status = arstats(x, n, first, fit, gram);
  double sse = 0.0;
  for (double v : fit.e) sse += v * v;
  fit.sigma2 = sse / m;
  return status;
}

int arolsorders(std::span<const float> x, int n, int k, std::vector<double>& sse) {
  // Columns 0 … k−1 are the lags 1 … k, column k is x(t) itself (lag 0).
  std::vector<int> lags(k + 1);
  std::vector<double> g, diag(k + 1);
  for (int j = 0; j <= k; ++j) lags[j] = j < k ? j + 1 : 0;
  laggram(x, n, k + 1, lags, {}, g);
  const int N = k + 1;
  const double syy = g[static_cast<std::size_t>(k) * N + k];
  int ier = 0;
  dcholdc(g, N, diag, ier);
  sse.assign(k + 1, 0.0);
  if (ier != 0) {
    // The lags alone may be collinear only with x(t) itself: a series that
    // the lags fit exactly. The orders cannot then be told apart.
    return kArSingular;
  }
  // R(i, k) of the upper factor is L(k, i) of dcholdc's lower one.
  double tail = diag[k] * diag[k];
  sse[k] = tail;
  for (int i = k - 1; i >= 0; --i) {
    const double r = g[static_cast<std::size_t>(i) * N + k];
    tail += r * r;
    sse[i] = tail;
  }
  sse[0] = syy;  // the intercept alone, exactly
  return kArOk;
}
