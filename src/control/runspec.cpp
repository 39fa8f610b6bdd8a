// Reading, validating and announcing the settings of one run.
#include "control/runspec.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "control/block.h"
#include "control/charead.h"
#include "control/number.h"
#include "control/numread.h"
#include "control/rnumread.h"
#include "estimation/far.h"
#include "estimation/trend.h"
#include "reports/results.h"
#include "units/settings.h"
#include "units/stop.h"
#include "units/workspace.h"

namespace {

// Characters of a text value kept for the keyword tests.
constexpr std::size_t kValueText = 20;
// The model marker is looked for in the 7 characters that end 5 positions
// before the lag value: when the value follows "=" directly, the 7
// characters just before the keyword "lag".
constexpr int kMarkerFrom = 11;
constexpr int kMarkerTo = 5;
constexpr int kNstart = 50;

struct Fragment {
  std::string_view text;
  char code;
  std::string_view name;
};
// Searched in this order over the whole parameter text; the first present decides.
constexpr Fragment kInnovations[] = {
    {"gauss", 'g', "gaussian"},
    {"aile", 'd', "double tailed exponential"},
    {"exp", 'e', "exponential"},
    {"unif", 'u', "uniform"},
    {"log", 'l', "log normal"},
};

// The fragment the reader of a setting searches for (units/settings.h).
const char* key(RunSettingId id) { return run_setting(id).key; }

// A needed setting that is not in the block at all (the reader's status 1):
// the stop's message stays as it is, and a hint on standard error says
// what is missing: " Hint: magnitude= is not in the run block of run 15001".
void missing(Io& io, const RunSpec& rs, RunSettingId id, int ier) {
  if (ier == 1)
    io.u0.free().a("Hint: " + std::string(run_setting(id).keyword) + "= is not in the run block of run").i(rs.run);
}

bool has(std::string_view text, std::string_view what) {
  return text.find(what) != std::string_view::npos;
}

std::string first20(const std::string& value) { return value.substr(0, kValueText); }

// A message to the report and the console; then stop.
[[noreturn]] void stop_both(Io& io, const std::vector<std::string>& records) {
  stop({&io.u3, &io.u6}, records);
}

// "Max magnitude of the root ", value, " <= 0" and its kin: an empty record,
// 2 blanks, text, fixed 7.3, text.
[[noreturn]] void stop_bound(Io& io, std::string_view text, float v, std::string_view tail) {
  stop_both(io, {"", Line().x(2).a(text).f(v, 7, 3).a(tail)});
}

void read_innovations(Io& io, RunSpec& rs, const std::string& buf, const std::string& model) {
  for (const Fragment& f : kInnovations) {
    if (has(buf, f.text)) {
      rs.innov = f.code;
      rs.innov_name = std::string(f.name);
      rs.innov_name.resize(25, ' ');
      return;
    }
  }
  stop({&io.u3}, {FreeLine().a("Model control letter is incorrect ").a(printable(model))});
}

void read_lag(Io& io, RunSpec& rs, const std::string& buf) {
  int pos = 0, ier = 0, lag = 0;
  numread(key(RunSettingId::kLag), buf, kSettingSep, pos, ier, io.u3, lag);
  missing(io, rs, RunSettingId::kLag, ier);
  if (ier != 0) stop_both(io, {"", "Error in reading lag value for AR Or MA model", ""});
  // Positions pos - 11 … pos - 5 (1-based); those before the text do not exist.
  int from = std::max(1, pos - kMarkerFrom);
  int to = pos - kMarkerTo;
  std::string_view window;
  if (to >= from) window = std::string_view(buf).substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
  if (has(window, "AR") || has(window, "ar")) {
    rs.p = lag;
  } else if (has(window, "MA") || has(window, "ma")) {
    rs.q = lag;
  } else {
    stop_both(io, {FreeLine().a("The characters AR or ar or MA or ma are missing in the Quintrel.cnl")});
  }
  if (lag < 0) {
    // A negative order would size the model's arrays from it.
    stop_both(io, {FreeLine().a("Lag").i(lag).a(" for the AR or MA model is negative")});
  }
  for (auto [order, text] : {std::pair{rs.p, "Lag p for AR(p) > 20 "}, std::pair{rs.q, "Lag q for MA(q) > 20 "}}) {
    if (order > kMaxOrder) stop_both(io, {"", Line().x(2).a(text).i(order, 3)});
  }
}

// Returns the type value as written (printable, trailing blanks dropped),
// for the message of a trend that is not recognised.
std::string read_trend(Io& io, RunSpec& rs, const std::string& buf) {
  int pos = 0, ier = 0;
  std::string value;
  charead(key(RunSettingId::kType), buf, kSettingSep, pos, ier, io.u3, value);
  missing(io, rs, RunSettingId::kType, ier);
  if (ier != 0) stop_both(io, {"", "       Error in reading the trend model in quintrel.cnl"});
  std::string v = first20(value);
  rs.trend = '\0';
  if (has(v, "no")) rs.trend = 'n';
  if (has(v, "urve")) rs.trend = 't';
  if (has(v, "stoch")) rs.trend = 's';
  if (rs.trend == 's' && rs.p == 0) {
    // The two spellings differ, and both are kept as they have always been.
    stop({{{&io.u3}, {"", Line().x(2).a("Set a positive lag for the AR(p) in the stochasttic trend p = ").i(rs.p, 1)}},
          {{&io.u6}, {"", Line().x(2).a("Set a positive lag for the AR(p) in the stochastiic trend p = ").i(rs.p, 1)}}});
  }
  return printable(value.substr(0, value.find_last_not_of(' ') + 1));
}

void read_fitlag(Io& io, RunSpec& rs, const std::string& buf) {
  int pos = 0, ier = 0;
  std::string value;
  rs.fitlag = 0;
  charead(key(RunSettingId::kFit), buf, kSettingSep, pos, ier, io.u3, value);
  if (ier != 0) return;  // no fit setting: no AR fit
  std::string v = first20(value);
  numread("R", v, "()", pos, ier, io.u3, rs.fitlag);
  // The lower-case form is tried only when no "R(" was found: a lag after
  // "R(" that cannot be read must not give way to another number further on.
  if (ier == 1 || ier == 2) numread("r", v, "()", pos, ier, io.u3, rs.fitlag);
  if (ier != 0) {
    // A fit setting whose lag cannot be read is a mistake, not a request
    // for no fit.
    std::string trimmed = v.substr(0, v.find_last_not_of(' ') + 1);
    stop_both(io, {FreeLine().a("Error in reading the lag of the AR fit from fit=" + printable(trimmed) + ", write it as AR(3)")});
  }
  if (rs.fitlag > kMaxFitLag) stop_both(io, {"", Line().i(rs.fitlag, 3).a(" > 100. Use a smaller lag value")});
}

// An order-0 model (white noise) has no root: it needs neither magnitude=
// nor frequency=, and reads and checks each only where it is given; one
// that is not given holds 0, which no control file can give.
void read_roots(Io& io, RunSpec& rs, const std::string& buf) {
  int pos = 0, ier = 0;
  const bool needed = rs.order() != 0;
  rs.rmag = rs.rfreq = 0;
  rnumread(key(RunSettingId::kMagnitude), buf, kSettingSep, pos, ier, io.u3, rs.rmag);
  if (needed || ier != 1) {
    missing(io, rs, RunSettingId::kMagnitude, ier);
    if (ier != 0) stop_both(io, {FreeLine().a("Error in reading root magnitude")});
    if (rs.rmag <= 0) stop_bound(io, "Max magnitude of the root ", rs.rmag, " <= 0");
    if (rs.rmag > 1 && rs.p > 0) stop_bound(io, "Magnitude of 1st AR root ", rs.rmag, " > 1.0");
  }
  rnumread(key(RunSettingId::kFrequency), buf, kSettingSep, pos, ier, io.u3, rs.rfreq);
  if (!needed && ier == 1) return;
  missing(io, rs, RunSettingId::kFrequency, ier);
  if (ier != 0) stop_both(io, {FreeLine().a("Error in reading root frequency")});
  if (rs.rfreq <= 0) stop_bound(io, "Frequency of 1st root ", rs.rfreq, " <= 0");
  if (rs.rfreq > 0.5f) stop_bound(io, "Frequency of 1st root ", rs.rfreq, " > 0.5");
}

void read_sig(Io& io, RunSpec& rs, const std::string& buf) {
  int pos = 0, ier = 0;
  rnumread(key(RunSettingId::kStdDev), buf, kSettingSep, pos, ier, io.u3, rs.sig);
  missing(io, rs, RunSettingId::kStdDev, ier);
  if (ier != 0) stop_both(io, {FreeLine().a("Error in reading the innovation standard deviation (std dev=)")});
  if (rs.sig < 0) stop_both(io, {FreeLine().a("sig for e(t)").r(rs.sig).a(" < 0")});
  // Without innovations a study's runs are one series, and its fit fails in
  // the solver or works on rounding residue; only a one-run job takes it,
  // to list the noise-free response.
  if (rs.sig == 0 && rs.nruns >= 2)
    stop_both(io, {FreeLine().a("std dev=0 in a job of").i(rs.nruns).a(
                       " runs: a series without innovations cannot be fitted (a one-run job lists its noise-free "
                       "response instead)")});
}

void read_detrend(Io& io, RunSpec& rs, const std::string& buf) {
  int pos = 0, ier = 0;
  std::string value;
  rs.detrend = 'n';
  rs.ndiff = 0;
  charead(key(RunSettingId::kDetrend), buf, kSettingSep, pos, ier, io.u3, value);
  if (ier != 0) return;
  std::string v = first20(value);
  if (has(v, "urve")) rs.detrend = 'd';
  if (has(v, "rst")) rs.ndiff = 1;
  if (has(v, "ond")) rs.ndiff = 2;
  if (rs.detrend == 'd' && rs.ndiff > 0)
    stop_both(io, {" You can not detrend the data using both an OLS fit & differencing", ""});
}

void read_trend_coefficients(Io& io, RunSpec& rs, const std::string& buf) {
  int pos = 0, ier = 0;
  rs.icept = rs.slope = rs.quad = 0;
  if (rs.trend == 't') {
    rnumread(key(RunSettingId::kIntercept), buf, kSettingSep, pos, ier, io.u3, rs.icept);
    missing(io, rs, RunSettingId::kIntercept, ier);
    if (ier != 0) stop_both(io, {"", " You must set the intercept for the trend"});
    rnumread(key(RunSettingId::kSlope), buf, kSettingSep, pos, ier, io.u3, rs.slope);
    missing(io, rs, RunSettingId::kSlope, ier);
    if (ier != 0) stop_both(io, {"", " You must set the linear slope of the trend"});
    rnumread(key(RunSettingId::kQuadratic), buf, kSettingSep, pos, ier, io.u3, rs.quad);
    missing(io, rs, RunSettingId::kQuadratic, ier);
    if (ier != 0) {
      // The report's copy is indented like the report's other notes.
      stop({{{&io.u3}, {"", "       You must set the quadratic slope of the trend"}},
            {{&io.u6}, {"", " You must set the quadratic slope of the trend"}}});
    }
  } else if (rs.trend == 's') {
    rnumread(key(RunSettingId::kDrift), buf, kSettingSep, pos, ier, io.u3, rs.slope);
    missing(io, rs, RunSettingId::kDrift, ier);
    if (ier != 0) stop_both(io, {"", " You must set the drift of the stochastic trend"});
  }
}

// A threshold= of the run block replaces the job's, with the reader, the
// bounds and the message of the program block's.
void read_threshold(Io& io, RunSpec& rs, const std::string& buf) {
  int pos = 0, ier = 0;
  float pthresh = 0;
  rnumread(key(RunSettingId::kThreshold), buf, kSettingSep, pos, ier, io.u3, pthresh);
  if (ier == 1) return;
  if (ier != 0) pthresh = 0;
  if (pthresh <= 0 || pthresh > 1)
    stop_both(io, {FreeLine().a("t value threshold ").r(pthresh).a(" out of bounds")});
  rs.pthresh = pthresh;
}

void write_model_header(Io& io, const RunSpec& rs) {
  Unit& u = io.u3;
  auto trend_lines = [&](const char* head, int order) {
    u.rec().x(7).a(head).i(order, 2).a(") Model");
    u.empty();
    u.rec().x(5).a("Intercept = ").f(rs.icept, 7, 2).x(2).a("Linear Trend Coefficient = ").f(rs.slope, 7, 3);
    u.rec().x(7).a("Quadratic Slope Coefficient = ").f(rs.quad, 7, 3);
    u.empty();
  };
  // An order-0 model (white noise) has no header.
  if (rs.trend == 't' && rs.p > 0) {
    trend_lines("Trend plus AR(", rs.p);
  } else if (rs.trend == 't' && rs.q > 0) {
    trend_lines("Trend plus MA(", rs.q);
  } else if (rs.trend == 's' && rs.p > 0) {
    u.rec().x(7).a("Stochastic Trend AR(").i(rs.p, 2).a(") with a Drift = ").f(rs.slope, 7, 2);
    u.empty();
  } else if (rs.trend == 'n' && rs.p > 0) {
    u.rec().x(7).a("AR(").i(rs.p, 2).a(") Model with no Trend");
    u.empty();
  } else if (rs.trend == 'n' && rs.q > 0) {
    u.rec().x(7).a("MA(").i(rs.q, 2).a(") Model with no Trend");
    u.empty();
  }
}

}  // namespace

int burnin(float rmag) {
  const float floor_mag = 0.9f;   // magnitudes below 0.9 burn in as 0.9
  const float shift = 0.00001f;   // keeps the logarithm away from 0 at rmag = 1
  const float decay = 4.0f;       // decay to 10^-4
  float lg = static_cast<float>(std::log10(static_cast<double>(std::max(floor_mag, rmag) - shift)));
  float quotient = -decay / lg;
  if (!std::isfinite(quotient) || quotient <= 0) return 0;
  return static_cast<int>(std::lround(quotient));
}

void runspec(Io& io, RunSpec& rs, const std::string& buf) {
  int pos = 0, ier = 0;
  numread(key(RunSettingId::kSize), buf, kSettingSep, pos, ier, io.u3, rs.n);
  missing(io, rs, RunSettingId::kSize, ier);
  if (ier != 0) stop_both(io, {FreeLine().a("Error in reading sample size")});
  if (rs.n < 1) stop_both(io, {FreeLine().a("Sample size ").i(rs.n).a(" < 1")});

  std::string model;
  charead(key(RunSettingId::kModel), buf, kSettingSep, pos, ier, io.u3, model);
  missing(io, rs, RunSettingId::kModel, ier);
  if (ier != 0) stop_both(io, {FreeLine().a("Error in reading model type")});
  model = first20(model);

  read_innovations(io, rs, buf, model);
  rs.p = rs.q = 0;
  read_lag(io, rs, buf);
  const std::string type = read_trend(io, rs, buf);
  read_fitlag(io, rs, buf);
  read_roots(io, rs, buf);
  read_sig(io, rs, buf);
  read_detrend(io, rs, buf);
  read_trend_coefficients(io, rs, buf);
  write_model_header(io, rs);

  if (rs.trend != 'n' && rs.trend != 't' && rs.trend != 's') {
    stop_both(io, {FreeLine().a("Model switch ").a(type).a(" is incorrect")});
  }

  read_threshold(io, rs, buf);
  fit_setting(io.u3, rs);

  rs.nstart = kNstart;
  rs.nburn = burnin(rs.rmag);
  // The generator's work array: p start values, the burn-in, the n fitted
  // values and the nstart of the continuation, and one to spare (51 is
  // nstart + 1).
  rs.ntotal = rs.p + 51 + rs.n + rs.nburn;
}

// A run with innovations writes every element of x, e and r it reads
// before reading it, the generator's p start values aside; without them
// (sig = 0, or code 'r', which draws nothing) the run reads the zeros.
bool series_written(const RunSpec& rs) { return rs.sig > 0 && rs.innov != 'r'; }

void allocate(Io& io, const RunSpec& rs, Work& w) {
  auto size = [](long long k) { return static_cast<size_t>(std::max(0LL, k)); };
  // Zero-fills v with n elements in the storage it has; storage that is too
  // small is released before more is obtained, so that the old and the new
  // never coexist.
  auto fill = [](auto& v, size_t n) {
    if (n > v.capacity()) v = {};
    v.assign(n, {});
  };
  // The same for a series array the run writes before it reads: n
  // elements, their values left as they are (see SeriesAllocator), the
  // first `zeros` of them zero.
  const bool written = series_written(rs);
  auto series = [&](SeriesArray& v, size_t n, size_t zeros) {
    if (!written) return fill(v, n);
    if (n > v.capacity()) v = {};
    v.resize(n);
    std::fill_n(v.begin(), std::min(zeros, n), 0.0f);
  };
  const long long m = std::max(rs.fitlag, rs.order());
  const long long fit = std::max(rs.fitlag, 0);
  const long long nt = rs.ntotal;
  // The recursion's start values: the first order() elements of its work
  // array (r, or x for the stochastic trend).
  const size_t start = size(rs.order());
  const bool ok = obtain([&] {
    fill(w.a, size(m + 1));
    series(w.x, size(nt + 1), start);
    // Standard errors of the fit, one per lag up to fitlag <= 100: 150
    // covers every fit lag a run block may set, and p for the simulated
    // order.
    fill(w.s, size(std::max(rs.p, 150)));
    // Innovations of the moving average reach n + nstart + q - 1.
    series(w.e, size(std::max(nt + rs.n + 1, static_cast<long long>(rs.ndraw()) + 1)), 0);
    series(w.r, size(nt + 1), start);
    fill(w.c, size(m + 1));
    fill(w.v, size(fit * fit));
    fill(w.in, size(m + 1));
    fill(w.mag, size(rs.order()));
    fill(w.freq, size(rs.order()));
    fill(w.root, size(rs.order()));
  });
  if (!ok) {
    w = Work{};
    stop({&io.u3}, {FreeLine().a("Unable to allocate work space for arrays")});
  }
}

void precheck(Io& io, const RunSpec& rs) {
  if (rs.detrend == 'd' && rs.n / 2 < kTrendTerms) {
    stop({&io.u3}, {FreeLine().a("p in OLS(p) ").i(kTrendTerms).a(" > n/2 ").i(rs.n / 2).a(" n = ").i(rs.n),
                    FreeLine().a("Error in ols ").i(3)});
  }
  if (rs.fitlag <= 0) return;
  std::string message;
  const int ier = farargs(rs.n, rs.fitlag, message);
  if (ier != 0) stop({&io.u3}, {message, FreeLine().a("Error in subroutine far ier = ").i(ier)});
}
