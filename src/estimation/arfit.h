// arfit: what every autoregressive estimator of the method list hands back
// (ArFit), the names of the estimators and order rules (ArMethod), and the
// steps they share: the residuals of a fitted model, its least-squares
// statistics, the Durbin–Levinson recursion and the information criteria.
//
// Conventions a caller can get wrong:
// - x is 0-based: x[t-1] is the value at time t = 1 … n.
// - φ has the regression sign, x(t) = c + Σ_j φ(j)·x(t − L(j)) + e(t); the
//   simulated model's polynomial coefficients are a(L(j)) = −φ(j).
// - The level of a fit is given as the intercept c. An estimator that fits
//   a mean m (x(t) − m = Σ φ(j)·(x(t − L(j)) − m) + e(t)) has
//   c = m·(1 − Σ_j φ(j)); `mean` keeps m itself (for ols c/(1 − Σ φ)).
// - Everything is double precision; the series is single.
#pragma once

#include <span>
#include <string>
#include <vector>

// Status of one method's fit. A failed fit is an outcome of the run, never
// a stop of the study.
enum ArStatus : int {
  kArOk = 0,
  kArSingular = 1,      // normal equations or lag covariance not positive definite
  kArNotConverged = 2,  // the likelihood maximisation did not converge
};

enum class ArEstimator { yw, ols, burg, mle };
enum class ArRule { t, full, aic, aicc, bic, hqc };

struct ArMethod {
  ArEstimator est = ArEstimator::yw;
  ArRule rule = ArRule::t;
};

// The method's name as written in a run block, e.g. "yw-t", "burg-bic".
std::string method_name(ArMethod m);
// Reads one name; false for an unknown one or an undefined combination
// (the t rule exists for yw and ols only).
bool method_parse(const std::string& name, ArMethod& m);
// Every defined name, comma-separated, in table order: for messages.
std::string method_names();

// One method's fit of a series.
struct ArFit {
  int status = kArOk;
  std::vector<int> L;         // retained lags, ascending
  std::vector<double> phi;    // coefficients, regression sign
  std::vector<double> se;     // their standard errors
  std::vector<double> t;      // phi/se
  std::vector<double> e;      // n residuals; 0 before the first fitted time
  int first = 0;              // first fitted time (1-based) of e
  double icept = 0;           // intercept c
  double mean = 0;            // level m = c/(1 − Σ φ)
  double s = 0;               // residual standard error (see arstats)
  double adjr2 = 0;           // adjusted R square (see arstats)
  double sigma2 = 0;          // the estimator's own innovation variance
  double loglik = 0;          // mle: exact Gaussian log-likelihood at the optimum
  int order = -1;             // the order a criterion chose (-1: no criterion)
  std::vector<double> ic;     // the criterion for the orders 0 … k
  int count() const { return static_cast<int>(L.size()); }
};

// Residuals e(t) = x(t) − c − Σ_j φ(j)·x(t − L(j)) for t = first … n (e is
// resized to n, zero before first, first > L(last)); returns Σ e² (both as
// ar_residuals of arsums.h makes them).
double arresid(std::span<const float> x, int n, std::span<const double> phi,
               std::span<const int> L, double c, int first, std::vector<double>& e);

// The centred cross products and the means of the lags 0 … k over
// t = first … n (first > k), made once for all the fits on those
// observations (lagmoments).
struct LagMoments {
  int first = 0, k = -1;
  std::vector<double> g;      // as lagcross makes it: order k + 1, both triangles
  std::vector<double> means;  // means[j]: the mean of x(t − j), j = 0 … k
  // Made for t = f … n and every lag up to lag.
  bool covers(int f, int lag) const { return first == f && lag <= k; }
  double at(int i, int j) const { return g[static_cast<std::size_t>(j) * (k + 1) + i]; }
};

// Residuals and statistics of the model in fit (L, phi, icept) over
// t = first … n, m = n − first + 1 observations, np = L.size():
//   s² = SSE/(m − np − 1), R² = 1 − SSE/Σ(x(t) − x̄)², adjusted R² =
//   1 − (1 − R²)(m − 1)/(m − np − 1), x̄ the mean of those x(t);
//   SE(j) = s·√[(X_cᵀX_c)⁻¹](j, j), X_c the lagged values x(t − L(j))
//   centred on their means over the same t (the least-squares covariance
//   of the lag regression with an intercept), t(j) = φ(j)/SE(j);
//   sigma2 = SSE/m.
// Returns kArSingular when X_cᵀX_c is not positive definite or m − np − 1
// < 1, kArOk otherwise. Also sets first and mean. lm, when given, covers
// these observations and lags (a caller that has made them already): then
// X_cᵀX_c and Σ(x(t) − x̄)² are taken from it.
int arstats(std::span<const float> x, int n, int first, ArFit& fit, const LagMoments* lm = nullptr);

// The mean of x(t − lag) over t = first … n (a lag regressor's mean; the
// sum of arsums.h).
double lagmean(std::span<const float> x, int n, int first, int lag);
// lagmean of each lag of L into means (the same values).
void lagmeans(std::span<const float> x, int n, int first, std::span<const int> L, std::span<double> means);

// The centred cross products of x(t − i) and x(t − j) for the lags
// i, j = 0 … k over t = first … n (first > k), each column centred on its
// mean over those t: order k + 1, column-major, both triangles, into g.
// O(n·k + k²): the first row by the lag sums (lagsum.h) of the values
// less the mean of all they reach, the rest by moving the window of the
// row before by one step.
void lagcross(std::span<const float> x, int n, int first, int k, std::vector<double>& g);
// lagcross's products into lm.g and each lag's mean over t = first … n
// into lm.means (the mean of all the values reached, plus that of the lag's
// deviations from it).
void lagmoments(std::span<const float> x, int n, int first, int k, LagMoments& lm);
// lagmoments from the first row of the products of y = x − shift,
// row[j] = Σ_t y(t)·y(t − j) over t = first … n, j = 0 … k, and
// cs0 = Σ_t y(t) over the same t (for a caller that has them already).
void lagmoments_from_row(std::span<const float> x, int n, int first, int k, double shift,
                         std::span<const double> row, double cs0, LagMoments& lm);
// The lag moments of the lags 0 … p over the wider stretch t = first … n
// (first < lm.first, p <= lm.k, first > p) from lm's and those of the
// few values t = first … lm.first − 1, O((lm.first − first)·p²), into out.
void lagmoments_widen(std::span<const float> x, int n, const LagMoments& lm, int first, int p,
                      LagMoments& out);

// X_cᵀX_c of the lags L (ascending) over t = first … n, from lagcross
// (xbar is not used): element (i, j) =
// Σ_t (x(t − L(i)) − xbar[i])·(x(t − L(j)) − xbar[j]), upper triangle with
// the diagonal, column-major with leading dimension L.size(), into g.
void laggram(std::span<const float> x, int n, int first, std::span<const int> L,
             std::span<const double> xbar, std::vector<double>& g);

// Durbin–Levinson: the coefficients of the orders 1 … k from the partial
// autocorrelations kappa(1 … k): phi[p-1] holds order p's p coefficients,
// φ(p, p) = κ(p), φ(p, j) = φ(p−1, j) − κ(p)·φ(p−1, p−j).
std::vector<std::vector<double>> arlevinson(std::span<const double> kappa);

// The criterion `rule` (aic, aicc, bic or hqc) of a fit with log-likelihood
// llf on m observations with kpar free parameters:
//   aic = −2 llf + 2 kpar, aicc = −2 llf + 2 kpar·m/(m − kpar − 1),
//   bic = −2 llf + ln(m)·kpar, hqc = −2 llf + 2 ln(ln m)·kpar;
// aicc is +∞ when m − kpar − 1 <= 0.
double arcriterion(ArRule rule, double llf, int m, int kpar);

// The conditional Gaussian log-likelihood of residuals with sum of squares
// sse on m observations at σ² = sse/m: −m/2·(ln(2πσ²) + 1).
double arcondllf(double sse, int m);

// The smallest order whose criterion is least (the first minimum).
int arbest(std::span<const double> ic);
