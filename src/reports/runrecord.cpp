// The per-run record of a study (see runrecord.h).
#include "reports/runrecord.h"

#include <algorithm>

#include "units/fields.h"

const char* outcome_text(FitOutcome o) {
  switch (o) {
    case FitOutcome::kFitted: return "fitted";
    case FitOutcome::kNoLagKept: return "no lag kept";
    case FitOutcome::kFailed: return "failed";
    case FitOutcome::kNoFit: break;
  }
  return "no fit";
}

const char* innov_text(char innov) {
  switch (innov) {
    case 'd': return "double tailed exponential";
    case 'e': return "exponential";
    case 'u': return "uniform";
    case 'l': return "log normal";
    default: return "gaussian";
  }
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
  auto i = [&k](long long v) { k += std::to_string(v) + '|'; };
  auto f = [&k](float v) {
    put_shortest(k, v);
    k += '|';
  };
  auto c = [&k](char v) {
    k += v;
    k += '|';
  };
  i(r.n);
  c(r.innov);
  i(r.p);
  i(r.q);
  c(r.trend);
  i(r.fitlag);
  f(r.rmag);
  f(r.rfreq);
  f(r.sig);
  c(r.detrend);
  i(r.ndiff);
  f(r.icept);
  f(r.slope);
  f(r.quad);
  f(r.pthresh);
  // Each method of a run is a group of its own; without method= the key
  // is as it was.
  if (!r.method.empty()) k += r.method + '|';
  return k;
}

bool true_lags_known(const RunRecord& r) { return r.q <= 0; }
