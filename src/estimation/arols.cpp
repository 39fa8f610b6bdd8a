// Conditional least squares of an autoregression (see arols.h).
#include "estimation/arols.h"

#include "estimation/dcholdc.h"
#include "estimation/dcholsl.h"

int arols(std::span<const float> x, int n, int first, std::span<const int> L, ArFit& fit,
          const LagMoments* lm) {
  const int np = static_cast<int>(L.size());
  LagMoments own;
  if (!lm || !lm->covers(first, np > 0 ? L.back() : 0)) {
    lagmoments(x, n, first, np > 0 ? L.back() : 0, own);
    lm = &own;
  }
  fit.L.assign(L.begin(), L.end());
  fit.phi.assign(np, 0.0);
  fit.icept = lm->means[0];
  if (np > 0) {
    // The normal equations of the lags L on x(t) itself (lag 0).
    std::vector<double> g(static_cast<std::size_t>(np) * np), gy(np), diag(np);
    for (int j = 0; j < np; ++j) {
      for (int i = 0; i <= j; ++i) g[static_cast<std::size_t>(j) * np + i] = lm->at(L[i], L[j]);
      gy[j] = lm->at(0, L[j]);
    }
    int ier = 0;
    dcholdc(g, np, diag, ier);
    if (ier != 0) return kArSingular;
    dcholsl(g, np, diag, gy, fit.phi);
  }
  for (int j = 0; j < np; ++j) fit.icept -= fit.phi[j] * lm->means[L[j]];
  return arstats(x, n, first, fit, lm);
}

int arolsorders(std::span<const float> x, int n, int k, std::vector<double>& sse, const LagMoments* lm) {
  LagMoments own;
  if (!lm || !lm->covers(k + 1, k)) {
    lagmoments(x, n, k + 1, k, own);
    lm = &own;
  }
  // Columns 0 … k−1 are the lags 1 … k, column k is x(t) itself (lag 0).
  const int N = k + 1;
  auto lag = [k](int c) { return c < k ? c + 1 : 0; };
  std::vector<double> g(static_cast<std::size_t>(N) * N), diag(N);
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) g[static_cast<std::size_t>(j) * N + i] = lm->at(lag(i), lag(j));
  const double syy = lm->at(0, 0);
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
