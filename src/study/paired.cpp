// Paired comparisons of the methods of method= (see paired.h).
#include "study/paired.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// A lag without an entry was dropped by the fit and reads as an estimate of 0, so both methods
// give a number at each lag.
double a_at(const PairedEntry& e, int lag) {
  auto it = e.ahat.find(lag);
  return it == e.ahat.end() ? 0.0 : it->second;
}

// The size test comes first so that j cannot run past its end while i advances. Two fits that both
// kept no lag count as the same.
bool same_keys(const PairedEntry& a, const PairedEntry& b) {
  if (a.ahat.size() != b.ahat.size()) return false;
  for (auto i = a.ahat.begin(), j = b.ahat.begin(); i != a.ahat.end(); ++i, ++j)
    if (i->first != j->first) return false;
  return true;
}

// Running means and sums of squares for pairs, updated one pair at a time. The variances divide by
// n - 1, so callers need n >= 2 before reading them.
struct Moments2 {
  double n = 0, mx = 0, my = 0, sxx = 0, syy = 0, sxy = 0;
  void add(double x, double y) {
    ++n;
    const double dx = x - mx, dy = y - my;
    mx += dx / n;
    my += dy / n;
    // One factor uses the mean before the update and the other the mean after it. For x = 1, then
    // 3: dx = 2, the mean becomes 2, sxx grows by 2 * 1, and vx() gives 2.
    sxx += dx * (x - mx);
    syy += dy * (y - my);
    sxy += dx * (y - my);
  }
  double vx() const { return sxx / (n - 1); }
  double vy() const { return syy / (n - 1); }
  double cxy() const { return sxy / (n - 1); }
};

// The measures at one lag from the paired estimates (m, r) of N runs.
void lag_measures(const std::vector<std::pair<double, double>>& est, double truth, PairedMeasures& pm) {
  Moments2 ar, d, sq;
  for (const auto& [m, r] : est) {
    ar.add(m, r);
    // Only the x side is used here; the differences -1 and 3 would give the mean 1 and the
    // variance 8.
    d.add(m - r, 0.0);
    sq.add((m - truth) * (m - truth), (r - truth) * (r - truth));
  }
  const double n = static_cast<double>(est.size());
  if (n >= 1) pm.bias_diff = {true, d.mx, n >= 2, n >= 2 ? std::sqrt(d.vx() / n) : 0.0};
  if (n >= 1) {
    const double msem = sq.mx, mser = sq.my;
    pm.rmse_diff = {true, std::sqrt(msem) - std::sqrt(mser), false, 0.0};
    if (n >= 2 && msem > 0 && mser > 0) {
      const double v = sq.vx() / (4 * msem) + sq.vy() / (4 * mser) - 2 * sq.cxy() / (4 * std::sqrt(msem * mser));
      pm.rmse_diff.has_mcse = true;
      // Rounding can push v slightly below zero when the two methods nearly agree, and the square
      // root would then be NaN.
      pm.rmse_diff.mcse = std::sqrt(std::max(0.0, v) / n);
    }
  }
  if (n >= 2 && ar.vx() > 0) {
    const double ratio = ar.vy() / ar.vx();
    pm.var_ratio = {true, ratio, false, 0.0};
    // With two runs the correlation is always 1 or -1, which would give a standard error of 0, so
    // a third run is required.
    if (n >= 3 && ar.vy() > 0) {
      const double rho = ar.cxy() / std::sqrt(ar.vx() * ar.vy());
      pm.var_ratio.has_mcse = true;
      pm.var_ratio.mcse = 2 * ratio * std::sqrt(std::max(0.0, 1 - rho * rho) / (n - 1));
    }
  }
}

}  // namespace

std::vector<PairedMeasures> paired_measures(const PairedCondition& c, const std::string& m) {
  const std::string& ref = c.methods.front();
  std::set<int> lags;
  // Lags 1 to p go in first, so a true lag gets its row even if neither method ever kept it.
  for (int j = 1; j <= c.p; ++j) lags.insert(j);
  std::vector<std::pair<const PairedEntry*, const PairedEntry*>> pairs;
  for (const auto& [run, entries] : c.runs) {
    auto im = entries.find(m), ir = entries.find(ref);
    if (im == entries.end() || ir == entries.end() || !im->second.has_fit || !ir->second.has_fit) continue;
    pairs.push_back({&im->second, &ir->second});
    for (const PairedEntry* e : {&im->second, &ir->second})
      for (const auto& [lag, a] : e->ahat) lags.insert(lag);
  }
  // This count concerns whole lag sets, so every lag's row carries the same share.
  int same = 0;
  for (const auto& [em, er] : pairs) same += same_keys(*em, *er);
  std::vector<PairedMeasures> out;
  for (int lag : lags) {
    PairedMeasures pm;
    pm.lag = lag;
    // Position lag - 1 holds a lag's true value; lags past the end have a true value of 0.
    pm.truth = lag <= static_cast<int>(c.truth.size()) ? c.truth[lag - 1] : 0.0;
    pm.pairs = static_cast<int>(pairs.size());
    std::vector<std::pair<double, double>> est;
    for (const auto& [em, er] : pairs) est.push_back({a_at(*em, lag), a_at(*er, lag)});
    lag_measures(est, pm.truth, pm);
    pm.same_lags = share_measure(same, pm.pairs);
    out.push_back(pm);
  }
  return out;
}

void fit_shares(const PairedCondition& c, const std::string& m, Measure& under, Measure& over) {
  under = over = {};
  if (!c.truth_known) return;
  int n = 0, nu = 0, no = 0;
  for (const auto& [run, entries] : c.runs) {
    auto it = entries.find(m);
    if (it == entries.end() || !it->second.has_fit) continue;
    ++n;
    int kept_true = 0;
    bool beyond = false;
    for (const auto& [lag, a] : it->second.ahat) {
      if (lag <= c.p) ++kept_true;
      else beyond = true;
    }
    // The two shares can overlap: with p = 2 and kept lags 1 and 3, kept_true is 1 and beyond is
    // true, so the run counts in both.
    nu += kept_true < c.p;
    no += beyond;
  }
  under = share_measure(nu, n);
  over = share_measure(no, n);
}
