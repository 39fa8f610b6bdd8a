// Rows of the study files read back (see csvread.h).
#include "study/csvread.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "study/csv.h"

namespace {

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

// The settings fields, in their column order.
void settings(Cursor& c, RunRecord& r) {
  for (const SettingColumn& col : kSettingColumns)
    if (!read_setting(c.next(), r, col)) c.ok = false;
}

// A statistic of a part of the row that the run holds: an empty field is
// a value without a definition (written for a value that is not finite),
// read as NaN.
template <class T>
void stat(Cursor& c, T& v) {
  if (!c.opt(v)) v = std::numeric_limits<T>::quiet_NaN();
}

// mean, sd, skewness, kurtosis, max, min: present when the mean is there;
// sd, skewness and kurtosis only for a series with variance (sd > 0), else
// sd is stat's −1.
void moments(Cursor& c, SeriesStats& m) {
  m.present = c.opt(m.mean);
  m.sd = -1;
  if (c.opt(m.sd)) {
    stat(c, m.skew);
    stat(c, m.kurt);
  } else {
    c.next();
    c.next();
  }
  if (m.present) {
    stat(c, m.max);
    stat(c, m.min);
  } else {
    c.next();
    c.next();
  }
}

FitOutcome outcome_of(std::string_view t) {
  if (t == "fitted") return FitOutcome::kFitted;
  if (t == "no lag kept") return FitOutcome::kNoLagKept;
  if (t == "failed") return FitOutcome::kFailed;
  return FitOutcome::kNoFit;
}

// outcome, count, lags (their values come from Lags.csv), adj_r2, fit_se.
void fit(Cursor& c, RunRecord& r) {
  const std::string_view outcome = c.next();
  r.outcome = outcome_of(outcome);
  if (outcome != outcome_text(r.outcome)) c.ok = false;
  const bool fitted = r.outcome == FitOutcome::kFitted;
  int count = 0;
  c.opt(count);
  r.count = fitted ? count : 0;
  c.next();
  if (fitted) {
    stat(c, r.adjr2);
    stat(c, r.s);
  } else {
    c.opt(r.adjr2);
    c.opt(r.s);
  }
}

// resid_n, the residuals' moments, white_q, white_df, white_p.
void residuals(Cursor& c, RunRecord& r) {
  c.opt(r.resid_m);
  moments(c, r.resid);
  const bool fitted = r.outcome == FitOutcome::kFitted;
  fitted ? stat(c, r.qstat) : (void)c.opt(r.qstat);
  c.opt(r.df);
  fitted ? stat(c, r.pval) : (void)c.opt(r.pval);
}

// The least-squares trend fit: present when any of its fields is.
void trend_fit(Cursor& c, TrendRecord& tf) {
  // trend_adj_r2, trend_se, trend_intercept and b, SE, t of both slopes.
  constexpr std::size_t kTrendFields = 9;
  const std::size_t at = c.k;
  for (std::size_t k = at; k < at + kTrendFields && k < c.f.size(); ++k) tf.present = tf.present || !c.f[k].empty();
  if (!tf.present) {
    for (std::size_t k = 0; k < kTrendFields; ++k) c.next();
    return;
  }
  stat(c, tf.adjr2);
  stat(c, tf.s);
  stat(c, tf.icept);
  for (int j = 0; j < 2; ++j) {
    stat(c, tf.b[j]);
    stat(c, tf.se[j]);
    stat(c, tf.t[j]);
  }
}

// A method's name: estimator-rule, lower-case letters on both sides.
bool method_name(std::string_view m) {
  const std::size_t dash = m.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == m.size()) return false;
  for (std::size_t k = 0; k < m.size(); ++k)
    if (k != dash && (m[k] < 'a' || m[k] > 'z')) return false;
  return true;
}

// The last column of a job with method=: a method's name, never empty.
void read_method(Cursor& c, RunRecord& r) {
  r.method = std::string(c.next());
  if (!method_name(r.method)) c.ok = false;
}

}  // namespace

bool read_runs_row(std::string_view line, RunRecord& r) {
  Cursor c{fields(line)};
  // The columns of Runs.csv, counted once from its header; a job whose run
  // blocks use method= has a last column, the method.
  static const std::size_t columns = fields(runs_header()).size();
  if (c.f.size() != columns && c.f.size() != columns + 1) return false;
  r = RunRecord{};
  r.run = c.num<int>();
  r.seed = c.num<std::uint64_t>();
  settings(c, r);
  fit(c, r);
  moments(c, r.series);
  residuals(c, r);
  trend_fit(c, r.trend_fit);
  r.has_dmean = c.opt(r.dmean);
  if (!c.opt(r.maxroot) && r.outcome == FitOutcome::kFitted) r.maxroot = std::numeric_limits<float>::quiet_NaN();
  r.condition = c.num<int>();
  if (c.f.size() == columns + 1) read_method(c, r);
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
  if (c.f.size() == kLagsColumns + 1) {
    const std::string_view m = c.next();
    if (!method_name(m)) return false;
    if (method) *method = std::string(m);
  } else if (method) {
    method->clear();
  }
  return c.ok;
}
