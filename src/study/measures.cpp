// The study's performance measures and their MCSEs (see measures.h).
#include "study/measures.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "study/tallies.h"

namespace {

// Retained lag sets listed per condition.
constexpr size_t kTopSets = 5;
// Relative error of the model SE in percent.
constexpr double kPercent = 100;

Measure value_only(double v) {
  Measure m;
  m.defined = true;
  m.value = v;
  return m;
}

Measure with_mcse(double v, double mcse) {
  Measure m = value_only(v);
  m.has_mcse = true;
  m.mcse = mcse;
  return m;
}

// A sample of n values summarised by its mean and its sums of the 2nd, 3rd
// and 4th powers of the deviations.
struct Moments {
  double n = 0, mean = 0, m2 = 0, m3 = 0, m4 = 0;
};

// Two samples pooled: Chan, Golub and LeVeque's update of the running sums,
// and Pébay's for the third and fourth powers (P. Pébay, "Formulas for
// robust, one-pass parallel computation of covariances and arbitrary-order
// statistical moments", Sandia report SAND2008-6212).
Moments pooled(const Moments& a, const Moments& b) {
  const double n = a.n + b.n;
  if (n == 0) return {};
  const double d = b.mean - a.mean, na = a.n, nb = b.n;
  Moments m{n, a.mean + d * b.n / n, a.m2 + b.m2 + d * d * a.n * b.n / n};
  m.m3 = a.m3 + b.m3 + d * d * d * na * nb * (na - nb) / (n * n) + 3 * d * (na * b.m2 - nb * a.m2) / n;
  m.m4 = a.m4 + b.m4 + std::pow(d, 4) * na * nb * (na * na - na * nb + nb * nb) / (n * n * n) +
         6 * d * d * (na * na * b.m2 + nb * nb * a.m2) / (n * n) + 4 * d * (na * b.m3 - nb * a.m3) / n;
  return m;
}

// W, the estimated variance of the sample variance s² of a sample (n ≥ 2),
// from its fourth central moment (see measures.h).
double var_s2(const Moments& x) {
  const double k = x.n, s2 = x.m2 / (k - 1);
  return std::max(0.0, (x.m4 / k - s2 * s2 * (k - 3) / (k - 1)) / k);
}

// The empirical SE s of a sample (n ≥ 2) with its MCSE √W/(2s), 0 for s = 0.
Measure emp_se(const Moments& x) {
  const double s = std::sqrt(x.m2 / (x.n - 1));
  return with_mcse(s, s > 0 ? std::sqrt(var_s2(x)) / (2 * s) : 0);
}

// The true coefficient of the simulated model at a lag: a(lag), 0 beyond the order.
double truth_at(const RunRecord& first, int lag) {
  return lag <= static_cast<int>(first.truth.size()) ? first.truth[static_cast<size_t>(lag) - 1] : 0.0f;
}

// Whether a lag's coverage over the runs that kept it is 0 by construction
// (see measures.h): true a of 0, a threshold of at most 0.05 and no run covering.
bool zero_by_construction(const LagTally& t, const LagMeasures& m, float pthresh) {
  constexpr float kLevel = 0.05f;
  return m.true_a == 0 && pthresh <= kLevel && t.covered == 0;
}

// Measures over the k runs that kept the lag.
void kept_measures(const LagTally& t, float pthresh, LagMeasures& m) {
  const int k = t.kept;
  if (k < 1) return;
  const Moments est{static_cast<double>(k), t.mean, t.m2, t.m3, t.m4};
  const double s = k >= 2 ? std::sqrt(t.m2 / (k - 1)) : 0;
  if (m.truth_known) {
    m.bias = value_only(t.mean - m.true_a);
    if (k >= 2) m.bias = with_mcse(m.bias.value, s / std::sqrt(k));
    m.coverage = share_measure(t.covered, k);
    if (zero_by_construction(t, m, pthresh)) m.coverage = Measure{.by_construction = true};
  }
  const double model_se = std::sqrt(t.se2_mean);
  m.model_se = value_only(model_se);
  if (k < 2) return;
  m.emp_se = emp_se(est);
  const double v = t.se2_m2 / (k - 1);  // sample variance of SE²
  if (model_se > 0) m.model_se = with_mcse(model_se, std::sqrt(v / (4 * k * model_se * model_se)));
  if (s > 0) {
    const double ratio = model_se / s;
    m.rel_error_model_se = value_only(kPercent * (ratio - 1));
    if (model_se > 0)
      m.rel_error_model_se = with_mcse(m.rel_error_model_se.value,
                                       kPercent * ratio * std::sqrt(v / (4 * k * std::pow(model_se, 4)) + var_s2(est) / std::pow(s, 4) / 4));
  }
}

// Measures over the F runs with a fit, a run that dropped the lag counting
// as a^ = 0: the tallies of the k runs pooled with F − k estimates of 0.
void all_measures(const LagTally& t, int f, LagMeasures& m) {
  if (!m.truth_known || f < 1) return;
  const double a = m.true_a;
  const double zeros = f - t.kept;
  const Moments est = pooled({static_cast<double>(t.kept), t.mean, t.m2, t.m3, t.m4}, {zeros, 0, 0});
  const Moments err2 = pooled({static_cast<double>(t.kept), t.e2_mean, t.e2_m2}, {zeros, a * a, 0});
  const double rmse = std::sqrt(err2.mean);
  m.bias_all = value_only(est.mean - a);
  m.rmse_all = value_only(rmse);
  // A dropped lag's estimate 0, without an interval, covers a true 0 only.
  m.coverage_all = share_measure(t.covered + (a == 0 ? f - t.kept : 0), f);
  if (f < 2) return;
  const double s = std::sqrt(est.m2 / (f - 1));
  m.bias_all = with_mcse(est.mean - a, s / std::sqrt(f));
  m.emp_se_all = emp_se(est);
  if (rmse > 0) m.rmse_all = with_mcse(rmse, std::sqrt(err2.m2 / (static_cast<double>(f) * (f - 1))) / (2 * rmse));
}

LagMeasures lag_measures(const SummaryGroup& g, int lag, int f) {
  const RunRecord& r = g.first;
  LagMeasures m;
  m.lag = lag;
  m.truth_known = true_lags_known(r);
  m.true_lag = m.truth_known && lag <= r.p;
  m.true_a = m.truth_known ? truth_at(r, lag) : 0;
  auto it = g.lags.find(lag);
  const LagTally t = it == g.lags.end() ? LagTally{} : it->second;
  m.kept = t.kept;
  m.retained = share_measure(t.kept, f);
  kept_measures(t, r.pthresh, m);
  all_measures(t, f, m);
  return m;
}

// The lags of a set's text, for ordering sets of equal frequency.
std::vector<int> lag_numbers(const std::string& text) {
  std::vector<int> v;
  std::istringstream in(text);
  for (int lag; in >> lag;) v.push_back(lag);
  return v;
}

std::vector<LagSet> top_sets(const SummaryGroup& g, int f) {
  std::vector<LagSet> all;
  for (const auto& [text, runs] : g.sets) all.push_back({text, runs, f > 0 ? static_cast<double>(runs) / f : 0});
  std::sort(all.begin(), all.end(), [](const LagSet& x, const LagSet& y) {
    if (x.runs != y.runs) return x.runs > y.runs;
    return lag_numbers(x.lags) < lag_numbers(y.lags);
  });
  if (all.size() > kTopSets) all.resize(kTopSets);
  return all;
}

ConditionMeasures condition_measures(const SummaryGroup& g) {
  ConditionMeasures c;
  const RunRecord& r = g.first;
  c.settings = &r;
  c.condition = g.condition;
  c.runs = g.runs;
  c.fitted = g.fitted;
  c.nolag = g.nolag;
  c.nofit = g.nofit;
  c.with_fit = g.fitted + g.nolag;
  if (true_lags_known(r)) c.exact_lags = share_measure(g.exact, c.with_fit);
  c.white_reject_05 = share_measure(g.rej05, g.fitted);
  c.white_reject_10 = share_measure(g.rej10, g.fitted);
  if (g.fitted > 0) c.white_mean_p = value_only(g.pval_sum / g.fitted);
  c.counts.assign(g.counts.begin(), g.counts.end());
  c.top_sets = top_sets(g, c.with_fit);
  std::set<int> lags;
  if (true_lags_known(r))
    for (int j = 1; j <= r.p; ++j) lags.insert(j);
  for (const auto& [lag, t] : g.lags) lags.insert(lag);
  for (int lag : lags) c.lags.push_back(lag_measures(g, lag, c.with_fit));
  return c;
}

}  // namespace

Measure share_measure(int part, int whole) {
  if (whole <= 0) return {};
  const double r = static_cast<double>(part) / whole;
  return with_mcse(r, std::sqrt(r * (1 - r) / whole));
}


std::vector<ConditionMeasures> measures(const Summary& sum) {
  std::vector<ConditionMeasures> all;
  all.reserve(sum.groups.size());
  for (const SummaryGroup& g : sum.groups) all.push_back(condition_measures(g));
  return all;
}
