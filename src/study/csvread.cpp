// Rows of the study files read back (see csvread.h).
#include "study/csvread.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The fields of Runs.csv, in order.
constexpr int kRunsColumns = 50;
constexpr int kLagsColumns = 6;

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> f;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    f.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return f;
}

template <class T>
bool number(std::string_view s, T& v) {
  if (s.empty()) return false;
  if constexpr (std::is_floating_point_v<T>) {
    if (s == "nan") {
      v = std::numeric_limits<T>::quiet_NaN();
      return true;
    }
  }
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size();
}

// Reads the fields one after the other; `ok` turns false at the first one
// that does not read.
struct Cursor {
  std::vector<std::string_view> f;
  std::size_t k = 0;
  bool ok = true;
  std::string_view next() { return k < f.size() ? f[k++] : (ok = false, std::string_view()); }
  template <class T>
  T num() {
    T v{};
    if (!number(next(), v)) ok = false;
    return v;
  }
  // An optional number: false for an empty field.
  template <class T>
  bool opt(T& v) {
    const std::string_view s = next();
    if (s.empty()) return false;
    if (!number(s, v)) ok = false;
    return true;
  }
};

char innov_code(std::string_view t, bool& ok) {
  for (char c : {'g', 'd', 'e', 'u', 'l'})
    if (t == innov_text(c)) return c;
  ok = false;
  return 'g';
}

void moments(Cursor& c, SeriesStats& m) {
  m.present = c.opt(m.mean);
  m.sd = -1;
  float sd = 0, skew = 0, kurt = 0;
  if (c.opt(sd)) m.sd = sd;
  if (c.opt(skew)) m.skew = skew;
  if (c.opt(kurt)) m.kurt = kurt;
  c.opt(m.max);
  c.opt(m.min);
}

FitOutcome outcome_of(std::string_view t) {
  if (t == "fitted") return FitOutcome::kFitted;
  if (t == "no lag kept") return FitOutcome::kNoLagKept;
  if (t == "failed") return FitOutcome::kFailed;
  return FitOutcome::kNoFit;
}

// The last column of a job with method=: a method's name, never empty.
void read_method(Cursor& c, RunRecord& r) {
  r.method = std::string(c.next());
  if (r.method.empty()) c.ok = false;
}

}  // namespace

bool read_runs_row(std::string_view line, RunRecord& r) {
  Cursor c{fields(line)};
  // A job whose run blocks use method= has a last column, the method.
  if (c.f.size() != kRunsColumns && c.f.size() != kRunsColumns + 1) return false;
  r = RunRecord{};
  r.run = c.num<int>();
  r.seed = c.num<std::uint64_t>();
  r.n = c.num<int>();
  r.innov = innov_code(c.next(), c.ok);
  r.p = c.num<int>();
  r.q = c.num<int>();
  const std::string_view trend = c.next();
  r.trend = trend == "curve" ? 't' : trend == "stochastic" ? 's' : 'n';
  r.fitlag = c.num<int>();
  r.rmag = c.num<float>();
  r.rfreq = c.num<float>();
  r.sig = c.num<float>();
  r.detrend = c.next() == "curve" ? 'd' : 'n';
  r.ndiff = c.num<int>();
  r.icept = c.num<float>();
  r.slope = c.num<float>();
  r.quad = c.num<float>();
  r.pthresh = c.num<float>();
  const std::string_view outcome = c.next();
  r.outcome = outcome_of(outcome);
  const bool fitted = r.outcome == FitOutcome::kFitted;
  int count = 0;
  c.opt(count);
  r.count = fitted ? count : 0;
  c.next();  // the lags, from Lags.csv
  c.opt(r.adjr2);
  c.opt(r.s);
  moments(c, r.series);
  c.opt(r.resid_m);
  moments(c, r.resid);
  c.opt(r.qstat);
  c.opt(r.df);
  c.opt(r.pval);
  TrendRecord& tf = r.trend_fit;
  tf.present = c.opt(tf.adjr2);
  c.opt(tf.s);
  c.opt(tf.icept);
  for (int j = 0; j < 2; ++j) {
    c.opt(tf.b[j]);
    c.opt(tf.se[j]);
    c.opt(tf.t[j]);
  }
  r.has_dmean = c.opt(r.dmean);
  if (!c.opt(r.maxroot) && fitted) r.maxroot = std::numeric_limits<float>::quiet_NaN();
  r.condition = c.num<int>();
  if (c.f.size() == kRunsColumns + 1) read_method(c, r);
  return c.ok;
}

bool read_lags_row(std::string_view line, int& run, LagRecord& l, std::string* method) {
  Cursor c{fields(line)};
  if (c.f.size() != kLagsColumns && c.f.size() != kLagsColumns + 1) return false;
  run = c.num<int>();
  l.lag = c.num<int>();
  l.truth = c.num<float>();
  l.ahat = c.num<double>();
  l.se = c.num<float>();
  l.t = c.num<float>();
  if (method) *method = c.f.size() == kLagsColumns + 1 ? std::string(c.next()) : std::string();
  return c.ok;
}
