// The per-run record of a study (see runrecord.h).
#include "reports/runrecord.h"

#include <algorithm>
#include <complex>

#include "synthesis/polycof.h"
#include "units/unit.h"

const char* outcome_text(FitOutcome o) {
  switch (o) {
    case FitOutcome::kFitted: return "fitted";
    case FitOutcome::kNoLagKept: return "no lag kept";
    case FitOutcome::kFailed: return "failed";
    case FitOutcome::kNoFit: break;
  }
  return "no fit";
}

RunRecord runrecord(const RunSpec& rs, std::uint64_t seed, std::span<const float> a) {
  RunRecord r;
  static_cast<RunSpec&>(r) = rs;
  r.seed = seed;
  const int order = std::max(0, std::min(rs.order(), static_cast<int>(a.size())));
  r.truth.assign(a.begin(), a.begin() + order);
  return r;
}

std::string settings_key(const RunRecord& r) {
  // The shortest round-trip text is one-to-one on the values a setting can
  // hold, so equal texts mean equal settings.
  std::string k;
  for (const SettingColumn& c : kSettingColumns) {
    k += setting_text(r, c);
    k += '|';
  }
  // Each method of a run is a group of its own; without method= the key
  // is as it was.
  if (!r.method.empty()) k += r.method + '|';
  return k;
}

std::string lag_set(const RunRecord& r) {
  std::string s;
  for (const LagRecord& l : r.lags) {
    if (!s.empty()) s += ' ';
    s += std::to_string(l.lag);
  }
  return s;
}

bool true_lags_known(const RunRecord& r) { return r.q <= 0; }

// The true coefficients of a run, laid out again from its settings (the
// study files hold only those of the lags kept).
void lay_truth(RunRecord& r) {
  const int m = std::max(r.p, r.q);
  std::vector<double> mag(m), freq(m);
  std::vector<std::complex<double>> root(m);
  std::vector<float> a(m + 1);
  Unit quiet;
  layout(m, r.rmag, r.rfreq, mag, freq, root, a, quiet);
  r.truth.assign(a.begin(), a.begin() + m);
}
