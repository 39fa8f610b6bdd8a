// The one list of a run's settings (see settings.h).
#include "units/settings.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "units/fields.h"

namespace {

// A real as the control file takes it (plain decimals with a point); a
// value that no control file gives (a hand-made record) in its shortest
// form.
std::string real_text(float v) {
  std::string s;
  if (!put_decimal(s, v)) put_shortest(s, v);
  return s;
}

std::string item(const char* keyword, const std::string& value) { return std::string(keyword) + "=" + value; }

const char* trend_word(char trend) { return trend == 't' ? "curve" : trend == 's' ? "stochastic" : "none"; }

const char* detrend_word(const RunSpec& r) {
  return r.detrend == 'd' ? "curve" : r.ndiff == 1 ? "first" : r.ndiff == 2 ? "second" : "none";
}

// An order-0 model (white noise) needs no root: without magnitude= and
// frequency= they hold 0, which no control file can give.
bool has_rmag(const RunSpec& r) { return r.rmag != 0; }
bool has_rfreq(const RunSpec& r) { return r.rfreq != 0; }

constexpr SettingWord kInnovWords[] = {
    {'g', "gaussian"}, {'d', "double tailed exponential"}, {'e', "exponential"}, {'u', "uniform"}, {'l', "log normal"},
};
constexpr SettingWord kTrendWords[] = {{'n', "none"}, {'t', "curve"}, {'s', "stochastic"}};
constexpr SettingWord kDetrendWords[] = {{'n', "none"}, {'d', "curve"}};

using R = SettingReader;
using Id = RunSettingId;

// Grid order (the first varies slowest): size, model, lag, fit, magnitude,
// frequency, std dev, detrend, intercept, slope, quadratic, drift,
// threshold. The trend type takes no list: it is read by fragments of its
// value, and in a list the last fragment found would win.
const RunSetting kRunSettingRows[] = {
    {Id::kSize, "size", "size", R::kInteger, "at least 1", 1, false,
     [](const RunSpec& r) { return item("size", std::to_string(r.n)); }},
    {Id::kModel, "model", "model", R::kText, "a word naming the innovation law", 2, false,
     [](const RunSpec& r) { return item("model", innov_text(r.innov)); }},
    {Id::kLag, "lag", "lag", R::kInteger, "0 ... 20, after AR or MA", 3, false,
     [](const RunSpec& r) { return r.q > 0 ? "MA " + item("lag", std::to_string(r.q)) : "AR " + item("lag", std::to_string(r.p)); }},
    {Id::kMagnitude, "magnitude", "nitude", R::kReal, "> 0, and <= 1 for an AR model; not needed for order 0", 5, false,
     [](const RunSpec& r) { return has_rmag(r) ? item("magnitude", real_text(r.rmag)) : ""; }},
    {Id::kFrequency, "frequency", "quency", R::kReal, "in (0, 0.5]; not needed for order 0", 6, false,
     [](const RunSpec& r) { return has_rfreq(r) ? item("frequency", real_text(r.rfreq)) : ""; }},
    {Id::kStdDev, "std dev", "dev", R::kReal, ">= 0 (0 only in a one-run job)", 7, false,
     [](const RunSpec& r) { return item("std dev", real_text(r.sig)); }},
    {Id::kType, "type", "type", R::kText, "none, curve or stochastic", 0, true,
     [](const RunSpec& r) { return item("type", trend_word(r.trend)); }},
    {Id::kIntercept, "intercept", "rcept", R::kReal, "any (a curve trend)", 9, true,
     [](const RunSpec& r) { return r.trend == 't' ? item("intercept", real_text(r.icept)) : ""; }},
    {Id::kSlope, "slope", "lope", R::kReal, "any (a curve trend)", 10, true,
     [](const RunSpec& r) { return r.trend == 't' ? item("slope", real_text(r.slope)) : ""; }},
    {Id::kQuadratic, "quadratic", "adratic", R::kReal, "any (a curve trend)", 11, true,
     [](const RunSpec& r) { return r.trend == 't' ? item("quadratic", real_text(r.quad)) : ""; }},
    {Id::kDrift, "drift", "rift", R::kReal, "any (a stochastic trend)", 12, true,
     [](const RunSpec& r) { return r.trend == 's' ? item("drift", real_text(r.slope)) : ""; }},
    {Id::kDetrend, "detrend", "etrend", R::kText, "none, curve, first or second", 8, true,
     [](const RunSpec& r) { return item("detrend", detrend_word(r)); }},
    {Id::kFit, "fit", "fit", R::kFit, "AR(k), k at most 100; none or 0: no fit", 4, true,
     [](const RunSpec& r) { return item("fit", r.fitlag > 0 ? "AR(" + std::to_string(r.fitlag) + ")" : "none"); }},
    {Id::kThreshold, "threshold", "hreshold", R::kReal, "in (0, 1]", 13, true,
     [](const RunSpec& r) { return item("threshold", real_text(r.pthresh)); }},
    {Id::kRepeat, "repeat", "repeat", R::kInteger, "1 ... 9999999", 0, true, nullptr},
    // The methods fitted to each run's one series (control/methods.h): a
    // list, but not of the grid; the summary names a group's method apart.
    {Id::kMethod, "method", "method", R::kText, "a list of methods estimator-rule, such as yw-t,ols-bic", 0, true,
     nullptr},
};

// Factor order (the settings a study's plots take first as x and line
// settings): n, magnitude, frequency, ar_order, ma_order, std_dev, fit_lag,
// threshold, intercept, slope, quadratic, differencing; the code fields
// after them.
const SettingColumn kSettingColumnRows[] = {
    {.name = "n", .i = &RunSpec::n, .factor = 1},
    {.name = "innovations", .c = &RunSpec::innov, .words = kInnovWords},
    {.name = "ar_order", .i = &RunSpec::p, .factor = 4},
    {.name = "ma_order", .i = &RunSpec::q, .factor = 5},
    {.name = "trend", .c = &RunSpec::trend, .words = kTrendWords},
    {.name = "fit_lag", .i = &RunSpec::fitlag, .factor = 7},
    {.name = "magnitude", .f = &RunSpec::rmag, .present = has_rmag, .factor = 2},
    {.name = "frequency", .f = &RunSpec::rfreq, .present = has_rfreq, .factor = 3},
    {.name = "std_dev", .f = &RunSpec::sig, .factor = 6},
    {.name = "detrend", .c = &RunSpec::detrend, .words = kDetrendWords},
    {.name = "differencing", .i = &RunSpec::ndiff, .factor = 12},
    {.name = "intercept", .f = &RunSpec::icept, .factor = 9},
    {.name = "slope", .f = &RunSpec::slope, .factor = 10},
    {.name = "quadratic", .f = &RunSpec::quad, .factor = 11},
    {.name = "threshold", .f = &RunSpec::pthresh, .page = false, .factor = 8},
};

template <class T>
bool parse(std::string_view s, T& v) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

const std::span<const RunSetting> kRunSettings = kRunSettingRows;
const std::span<const SettingColumn> kSettingColumns = kSettingColumnRows;

const RunSetting& run_setting(RunSettingId id) { return kRunSettingRows[static_cast<int>(id)]; }

std::string settings_line(const RunSpec& r, bool second) {
  std::string line;
  for (const RunSetting& s : kRunSettings) {
    if (s.second_line != second || !s.item) continue;
    const std::string text = s.item(r);
    if (text.empty()) continue;
    if (!line.empty()) line += ' ';
    line += text;
  }
  return line;
}

std::string setting_text(const RunSpec& r, const SettingColumn& c) {
  if (c.present && !c.present(r)) return {};
  if (c.i) return std::to_string(r.*c.i);
  std::string s;
  if (c.f) {
    if (std::isfinite(r.*c.f)) put_shortest(s, r.*c.f);
    return s;
  }
  for (const SettingWord& w : c.words)
    if (w.code == r.*c.c) return w.word;
  return c.words.front().word;
}

bool read_setting(std::string_view text, RunSpec& r, const SettingColumn& c) {
  if (text.empty()) {
    if (!c.present) return false;
    if (c.i) r.*c.i = 0;
    if (c.f) r.*c.f = 0;
    return true;
  }
  if (c.i) return parse(text, r.*c.i);
  if (c.f) return parse(text, r.*c.f);
  for (const SettingWord& w : c.words) {
    if (text == w.word) {
      r.*c.c = w.code;
      return true;
    }
  }
  return false;
}

double setting_value(const RunSpec& r, const SettingColumn& c) {
  if (c.i) return r.*c.i;
  if (c.f) return r.*c.f;
  return r.*c.c;
}

bool same_setting(const RunSpec& a, const RunSpec& b, const SettingColumn& c) {
  if (c.i) return a.*c.i == b.*c.i;
  if (c.f) return std::bit_cast<std::uint32_t>(a.*c.f) == std::bit_cast<std::uint32_t>(b.*c.f);
  return a.*c.c == b.*c.c;
}

const char* innov_text(char innov) {
  for (const SettingWord& w : kInnovWords)
    if (w.code == innov) return w.word;
  return kInnovWords[0].word;
}
