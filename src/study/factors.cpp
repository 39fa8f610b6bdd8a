// The design of a study (see factors.h).
#include "study/factors.h"

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <string_view>

#include "units/fields.h"

namespace {

// An x axis spanning this factor or more is drawn on a log scale.
constexpr double kLogSpan = 10;

// The text of every varying setting of r but those in `skip`: the key of
// the group r belongs to when the skipped settings may differ.
std::string key_except(const Design& d, const RunRecord& r, const std::set<const FactorSetting*>& skip) {
  std::string key;
  for (const FactorSetting* s : d.varying)
    if (!skip.count(s)) key += s->text(r) + '\x1f';
  return key;
}

// Gathers the conditions into series by every varying setting but x.
std::vector<Series> gather(const Design& d, const std::vector<ConditionMeasures>& cm, std::vector<std::string>& keys) {
  std::vector<Series> series;
  for (size_t c = 0; c < cm.size(); ++c) {
    const RunRecord& r = *cm[c].settings;
    const std::string key = key_except(d, r, {d.x});
    const double x = d.x->number(r);
    size_t k = 0;
    while (k < series.size() &&
           (keys[k] != key || std::find(series[k].x.begin(), series[k].x.end(), x) != series[k].x.end()))
      ++k;
    if (k == series.size()) {
      series.push_back({});
      keys.push_back(key);
    }
    series[k].x.push_back(x);
    series[k].cond.push_back(c);
  }
  for (Series& s : series) {
    std::vector<size_t> order(s.x.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return s.x[a] < s.x[b]; });
    Series sorted;
    for (size_t k : order) {
      sorted.x.push_back(s.x[k]);
      sorted.cond.push_back(s.cond[k]);
    }
    s = sorted;
  }
  return series;
}

// The series of the largest group that agrees in every setting but x and
// `line` (ties: the group of the earliest series).
std::vector<size_t> largest_group(const Design& d, const std::vector<ConditionMeasures>& cm,
                                  const std::vector<Series>& series, const FactorSetting* line) {
  std::map<std::string, std::vector<size_t>> groups;
  std::vector<std::string> order;
  for (size_t k = 0; k < series.size(); ++k) {
    const std::string key = key_except(d, *cm[series[k].cond[0]].settings, {d.x, line, d.method});
    if (!groups.count(key)) order.push_back(key);
    groups[key].push_back(k);
  }
  std::vector<size_t> best;
  for (const std::string& key : order)
    if (groups[key].size() > best.size()) best = groups[key];
  return best;
}

// The reference series' label: the settings in which it differs from the
// crossed design (whose first condition is `main`), then its line value.
std::string reference_label(const Design& d, const RunRecord& r, const RunRecord& main, size_t first_cond,
                            bool same_as_main) {
  std::string label;
  for (const FactorSetting* s : d.varying) {
    if (s == d.x || s == d.line || s == d.method || s->text(r) == s->text(main)) continue;
    label += (label.empty() ? "" : ", ") + setting_label(*s, r);
  }
  if (d.line && !d.line->text(r).empty()) label += (label.empty() ? "" : ", ") + setting_label(*d.line, r);
  if (d.method && d.method != d.line) label += (label.empty() ? "" : ", ") + setting_label(*d.method, r);
  if (same_as_main || label.empty()) label += (label.empty() ? "" : " ") + std::string("(condition ") +
                                              std::to_string(first_cond) + ")";
  return label;
}

// Orders the series: the main group by line value, then the others as they came.
void label_series(Design& d, const std::vector<ConditionMeasures>& cm, std::vector<Series> series,
                  const std::vector<size_t>& main) {
  std::vector<size_t> mains = main;
  const auto value = [&](size_t k) { return *cm[series[k].cond[0]].settings; };
  if (d.line && d.line->numeric)
    std::stable_sort(mains.begin(), mains.end(),
                     [&](size_t a, size_t b) { return d.line->number(value(a)) < d.line->number(value(b)); });
  const RunRecord& first = value(mains[0]);
  std::set<std::string> main_keys;
  for (size_t k : mains) {
    Series s = series[k];
    s.main = true;
    s.label = d.line ? setting_label(*d.line, value(k)) : "";
    if (d.method && d.method != d.line) s.label += ", " + setting_label(*d.method, value(k));
    main_keys.insert(key_except(d, value(k), {d.x}));
    d.series.push_back(s);
  }
  for (size_t k = 0; k < series.size(); ++k) {
    if (std::find(mains.begin(), mains.end(), k) != mains.end()) continue;
    Series s = series[k];
    const bool same = main_keys.count(key_except(d, value(k), {d.x})) > 0;
    s.label = reference_label(d, value(k), first, static_cast<size_t>(cm[s.cond[0]].condition), same);
    d.series.push_back(s);
  }
}

// Nothing numeric to draw against: the x axis is the condition number,
// and each condition (each method's group of it) a series of its own.
void by_condition(Design& d, const std::vector<ConditionMeasures>& cm) {
  for (size_t c = 0; c < cm.size(); ++c) {
    const double x = cm[c].condition;
    const std::string method = d.method ? ", " + setting_label(*d.method, *cm[c].settings) : "";
    d.series.push_back({"condition " + std::to_string(cm[c].condition) + method, c == 0, {x}, {c}});
    d.xs.push_back(x);
  }
  std::sort(d.xs.begin(), d.xs.end());
  d.xs.erase(std::unique(d.xs.begin(), d.xs.end()), d.xs.end());
}

}  // namespace

const std::vector<FactorSetting>& factor_settings() {
  // Built on first use: kSettingColumns lives in another translation unit.
  static const std::vector<FactorSetting> all = [] {
    std::vector<FactorSetting> v;
    for (const SettingColumn& c : kSettingColumns) v.push_back({&c, c.name, numeric(c)});
    // Those with a place first, by place; the rest in column order.
    const auto place = [](const FactorSetting& f) { return f.col->factor > 0 ? f.col->factor : INT_MAX; };
    std::stable_sort(v.begin(), v.end(),
                     [&](const FactorSetting& a, const FactorSetting& b) { return place(a) < place(b); });
    v.push_back({nullptr, "method", false});
    return v;
  }();
  return all;
}

std::string setting_number(double v) {
  std::string s;
  put_shortest(s, static_cast<float>(v));
  return s;
}

std::vector<int> design_lags(const std::vector<ConditionMeasures>& cm) {
  std::set<int> lags;
  for (const ConditionMeasures& c : cm)
    for (const LagMeasures& lm : c.lags)
      if (lm.true_lag && lm.truth_known) lags.insert(lm.lag);
  if (lags.empty()) lags.insert(1);
  return {lags.begin(), lags.end()};
}

std::string setting_label(const FactorSetting& s, const RunRecord& r) {
  const std::string t = s.text(r);
  return std::string(s.name) + " = " + (t.empty() ? "-" : t);
}

Design design_of(const std::vector<ConditionMeasures>& cm) {
  Design d;
  if (cm.empty()) return d;
  for (const FactorSetting& s : factor_settings()) {
    std::set<std::string> values;
    for (const ConditionMeasures& c : cm) values.insert(s.text(*c.settings));
    if (values.size() > 1) d.varying.push_back(&s);
  }
  for (const FactorSetting* s : d.varying) {
    if (!s->col) d.method = s;
    if (s->numeric && !d.x) d.x = s;
  }
  if (!d.x) {
    by_condition(d, cm);
    return d;
  }
  std::vector<std::string> keys;
  const std::vector<Series> series = gather(d, cm, keys);
  std::vector<size_t> main = {0};
  if (d.method) {
    // The methods alone make lines until a setting splits a larger group.
    main = largest_group(d, cm, series, nullptr);
    d.line = d.method;
  }
  for (const FactorSetting* s : d.varying) {
    if (s == d.x || s == d.method) continue;
    std::vector<size_t> group = largest_group(d, cm, series, s);
    if (group.size() > main.size()) {
      main = group;
      d.line = s;
    }
  }
  label_series(d, cm, series, main);
  for (const Series& s : d.series) d.xs.insert(d.xs.end(), s.x.begin(), s.x.end());
  std::sort(d.xs.begin(), d.xs.end());
  d.xs.erase(std::unique(d.xs.begin(), d.xs.end()), d.xs.end());
  d.log_x = d.xs.front() > 0 && d.xs.back() >= kLogSpan * d.xs.front();
  return d;
}
