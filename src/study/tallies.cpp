// The tallies of a study (see tallies.h).
#include "study/tallies.h"

#include <algorithm>
#include <cmath>

namespace {

// Half-width of the coverage interval a^ ± 1.96·SE in standard errors: the
// two-sided 95% normal quantile.
constexpr double kCoverageZ = 1.96;
// Rejection levels of the whiteness test.
constexpr double kLevel05 = 0.05;
constexpr double kLevel10 = 0.10;

bool retained_exactly_true(const RunRecord& r) {
  if (r.outcome == FitOutcome::kNoLagKept) return r.p == 0;
  if (static_cast<int>(r.lags.size()) != r.p) return false;
  for (int j = 0; j < r.p; ++j)
    if (r.lags[static_cast<size_t>(j)].lag != j + 1) return false;
  return true;
}

// The true coefficient of the simulated model at a lag: a(lag), 0 beyond the order.
double true_a(const RunRecord& first, int lag) {
  return lag <= static_cast<int>(first.truth.size()) ? first.truth[static_cast<size_t>(lag) - 1] : 0.0f;
}

// One more value x in a running mean and sum of squared deviations (Welford).
void welford(double& mean, double& m2, double x, int n) {
  const double d = x - mean;
  mean += d / n;
  m2 += d * (x - mean);
}

// One more value x in the running mean and the sums of the 2nd, 3rd and
// 4th powers of the deviations (Pébay's one-pass update; Welford's for m2).
void welford4(LagTally& t, double x) {
  const double n = t.kept;
  const double d = x - t.mean, dn = d / n, dn2 = dn * dn, term = d * dn * (n - 1);
  t.m4 += term * dn2 * (n * n - 3 * n + 3) + 6 * dn2 * t.m2 - 4 * dn * t.m3;
  t.m3 += term * dn * (n - 2) - 3 * dn * t.m2;
  // The mean and m2 exactly as welford() forms them.
  t.mean += dn;
  t.m2 += d * (x - t.mean);
}

void tally_lags(SummaryGroup& g, const RunRecord& r) {
  const bool truth = true_lags_known(r);
  for (const LagRecord& l : r.lags) {
    LagTally& t = g.lags[l.lag];
    ++t.kept;
    welford4(t, l.ahat);
    const double se = l.se;
    welford(t.se2_mean, t.se2_m2, se * se, t.kept);
    if (!truth) continue;
    const double e = l.ahat - true_a(g.first, l.lag);
    welford(t.e2_mean, t.e2_m2, e * e, t.kept);
    if (std::abs(e) <= kCoverageZ * se) ++t.covered;
  }
}

// Settings bit for bit equal: then their settings_keys are equal too. A
// cheap test for the common case of a run of the same condition as the
// run before it.
bool same_settings(const RunRecord& a, const RunRecord& b) {
  if (a.condition != b.condition) return false;
  for (const SettingColumn& c : kSettingColumns)
    if (!same_setting(a, b, c)) return false;
  return a.method == b.method;
}

// The group of r's condition, made for the condition's first run.
SummaryGroup& group_of(Summary& sum, const RunRecord& r) {
  if (!sum.groups.empty() && same_settings(sum.groups[sum.last_group].first, r)) return sum.groups[sum.last_group];
  std::string key = settings_key(r);
  auto [at, added] = sum.index.try_emplace(std::to_string(r.condition) + '#' + key, sum.groups.size());
  if (added) {
    sum.groups.push_back(SummaryGroup{});
    sum.groups.back().key = std::move(key);
    sum.groups.back().condition = r.condition;
    sum.groups.back().first = r;
  }
  sum.last_group = at->second;
  return sum.groups[at->second];
}

}  // namespace

void paired_add(Paired& pd, const RunRecord& r) {
  PairedCondition& c = pd.conditions[r.condition];
  if (c.methods.empty() || std::find(c.methods.begin(), c.methods.end(), r.method) == c.methods.end()) {
    if (c.methods.empty()) {
      c.condition = r.condition;
      c.truth = r.truth;
      c.truth_known = true_lags_known(r);
      c.p = r.p;
    }
    c.methods.push_back(r.method);
  }
  PairedEntry& e = c.runs[r.run][r.method];
  e.has_fit = r.outcome == FitOutcome::kFitted || r.outcome == FitOutcome::kNoLagKept;
  if (r.outcome == FitOutcome::kFitted)
    for (const LagRecord& l : r.lags) e.ahat[l.lag] = l.ahat;
}

void summary_add(Summary& sum, const RunRecord& r) {
  SummaryGroup& g = group_of(sum, r);
  if (!r.method.empty()) paired_add(sum.paired, r);
  if (sum.runs == 0) sum.first_run = r.run;
  // The records of a run's several methods come in one after the other:
  // the run counts once.
  if (sum.runs == 0 || r.run != sum.last_run || r.method.empty()) ++sum.runs;
  sum.last_run = r.run;
  ++g.runs;
  switch (r.outcome) {
    case FitOutcome::kNoFit: ++g.nofit; return;
    case FitOutcome::kNoLagKept: ++g.nolag; break;
    case FitOutcome::kFitted: ++g.fitted; break;
    case FitOutcome::kFailed: ++g.failed; return;
  }
  const bool fitted = r.outcome == FitOutcome::kFitted;
  ++g.counts[fitted ? r.count : 0];
  ++g.sets[fitted ? lag_set(r) : std::string()];
  if (true_lags_known(r) && retained_exactly_true(r)) ++g.exact;
  if (!fitted) return;
  tally_lags(g, r);
  g.pval_sum += r.pval;
  if (r.pval < kLevel05) ++g.rej05;
  if (r.pval < kLevel10) ++g.rej10;
  if (r.resid.shape()) {
    ++g.rsd_n;
    g.rsd_sum += r.resid.sd;
  }
}
