// The estimation stage of a run and its report records (see results.h).
#include "reports/results.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "estimation/armethod.h"
#include "estimation/far.h"
#include "estimation/ols.h"
#include "estimation/port.h"
#include "estimation/stat.h"
#include "reports/listing.h"
#include "reports/out.h"
#include "reports/rules.h"
#include "units/stop.h"

namespace {

// Exponent of the number of lags of the whiteness test, K = nint(m^0.4).
constexpr float kPortExponent = 0.40000001f;

struct Moments {
  float mean = 0, sd = 0, skew = 0, kurt = 0, max = 0, min = 0;
};

Moments moments(int n, std::span<const float> x, Unit& u) {
  Moments m;  // skewness and kurtosis stay 0 when the variance is 0
  stat(n, x, m.mean, m.sd, m.skew, m.kurt, m.max, m.min, u);
  return m;
}

SeriesStats kept(const Moments& m) {
  return SeriesStats{true, m.mean, m.sd, m.skew, m.kurt, m.max, m.min};
}

// The first records of the trend fit. The adjusted R² of a constant series
// is not defined (ols gives NaN): a record says so instead of a number.
void trend_fit_head(Unit& u, float adjr2, float s) {
  if (std::isfinite(adjr2)) {
    u.rec().x(7).a("Adjusted R Square = ").f(adjr2, 7, 3).x(2).a("Standard Error of Detrended Data = ").f(s, 10, 3);
  } else {
    u.rec().x(7).a("Adjusted R Square undefined").x(2).a("Standard Error of Detrended Data = ").f(s, 10, 3);
    u.rec().x(7).a("The series is constant: R Square and the t values of the trend are not defined");
  }
  u.empty();
}

// The standard error of a trend coefficient from its variance, in single
// precision as the report has always formed it, unless the variance
// overflows single precision: then in double, rounded once.
float trend_se(double var) {
  const float f = static_cast<float>(var);
  if (std::isfinite(f)) return std::sqrt(f);
  return static_cast<float>(std::sqrt(var));
}

// Fits the trend curve by least squares, writes its records and replaces
// x(1 … n) by the residuals.
void detrend(Io& io, const RunSpec& rs, Work& w, Fit& fit, TrendRecord& tr) {
  const int n = rs.n;
  std::span<float> X(w.e.data(), static_cast<size_t>(kTrendTerms) * n);
  for (int t = 1; t <= n; ++t) trendx(t, n, X[t - 1], X[n + t - 1]);
  std::array<double, kTrendTerms> b{};
  std::array<double, kTrendTerms * kTrendTerms> V{};
  float adjr2 = 0, icept = 0, s = 0;
  int ier = 0;
  ols(std::span<const float>(w.x.data(), n), X, b, V, std::span<float>(w.r.data(), n), adjr2, icept, s, n,
      kTrendTerms, ier, io.u3);
  if (ier > 0) stop({&io.u3}, {FreeLine().a("Error in ols ").i(ier)});
  Unit& u = io.u3;
  trend_fit_head(u, adjr2, s);
  u.rec().x(7).a("Estimate of Intercept = ").f(icept, 9, 3);
  u.empty();
  const float truth[kTrendTerms] = {rs.slope, rs.quad};
  for (int j = 0; j < kTrendTerms; ++j) {
    const float se = trend_se(V[j * kTrendTerms + j]);
    // A zero standard error (the curve fits the series exactly) leaves the
    // t value undefined: NaN in the record, written as "undefined" here and
    // as an empty field in Runs.csv.
    const float t = se > 0 ? static_cast<float>(b[j]) / se : std::numeric_limits<float>::quiet_NaN();
    Rec rec = u.rec();
    rec.x(2).a("b(").i(j + 1, 2).a(") = ").f(truth[j], 7, 3).x(2).a("b^ = ").f(b[j], 7, 3).x(2)
        .a("Std Error(b)) = ").g(se, 9, 3).x(2).a("t = ");
    if (std::isfinite(t)) {
      rec.f(t, 10, 3);
    } else {
      rec.x(1).a("undefined");
    }
    tr.b[j] = b[j];
    tr.se[j] = se;
    tr.t[j] = t;
  }
  tr.present = true;
  tr.adjr2 = adjr2;
  tr.s = s;
  tr.icept = icept;
  rule(u, '-', kWideRuleWidth);
  fit.ticept = icept;
  fit.tb1 = static_cast<float>(b[0]);
  fit.tb2 = static_cast<float>(b[1]);
  std::copy(w.r.begin(), w.r.begin() + n, w.x.begin());
}

// One line of the coefficient table; the widths of the true coefficient and
// the estimate differ between the report (12.5) and the log (7.3).
void coefficient_line(Unit& u, int lag, float truth, double phi, float se, int w, int d) {
  float t = static_cast<float>(phi) / se;
  u.rec().x(2).a("a(").i(lag, 2).a(") = ").f(truth, w, d).x(2).a("a^ = ").f(-phi, w, d).x(2)
      .a("Std Error(a^) ").f(se, 9, 4).x(2).a("t= ").f(-t, 11, 2);
}

void fit_head(Unit& u, const RunSpec& rs, const Work& w, int count, float adjr2, float s) {
  u.empty();
  u.rec().x(17).a("AR(").i(count, 3).a(") parameters / t values");
  u.empty();
  u.rec().x(6).a("Adjusted R Square = ").f(adjr2, 5, 3).x(2).a("Std Error of AR Fit = ").g(s, 10, 3);
  u.rec().x(7).a("p-Value Threshold for the Iterative AR Prewhitening Method = ").f(rs.pthresh, 5, 3);
  u.empty();
  u.rec().x(7).a("Estimates of the AR Coefficients and their Statistics");
  rule(u, '=');
  for (int j = 0; j < count; ++j) coefficient_line(u, w.in[j], w.a[w.in[j] - 1], w.c[j], w.s[j], 12, 5);
}

void root_section(Io& io, const RunSpec& rs, const Work& w, const Levels& lv, int count, float& maxroot,
                  RunPlotData* plot) {
  Unit& u = io.u3;
  if (rs.p > 1) {
    rule(u, '=');
    u.empty();
    u.rec().x(7).a("True Amplitudes & Periods of the Roots of the AR Polynomial");
    u.empty();
    simulated_roots(w, rs.p, u);
  }
  rule(u, '=');
  u.empty();
  u.rec().x(7).a("Amplitudes & Periods of the Roots of the AR Polynomial");
  u.rec().x(11).a("A real root is given a period = 0.");
  out(std::span<const double>(w.c.data(), count), std::span<const int>(w.in.data(), count),
      std::max(rs.fitlag, rs.p) + 1, count, u, &io.u6, &maxroot, plot ? &plot->fit_roots : nullptr);
  if (rs.trend == 's' && rs.ndiff > 0) {
    rule(u, '*', kWideRuleWidth);
    u.rec().x(7).a("Drift Estimate = ").f(lv.dmean, 10, 4);
  }
}

// Mean and Sig, Skewness and Kurtosis, Max and Min, each pair followed by an
// empty record. The residuals' kurtosis is fixed 12.2, the series' general 14.2.
void moment_records(Unit& u, const Moments& m, bool fixed_kurtosis) {
  u.rec().x(7).a(" Mean = ").g(m.mean, 12, 4).x(2).a("Sig = ").g(m.sd, 12, 4);
  u.empty();
  {
    Rec r = u.rec();  // the record ends when r goes out of scope
    r.x(7).a(" Skewness = ").g(m.skew, 12, 3).x(2).a("Kurtosis = ");
    if (fixed_kurtosis) {
      r.f(m.kurt, 12, 2);
    } else {
      r.g(m.kurt, 14, 2);
    }
  }
  u.empty();
  u.rec().x(7).a(" Max =").g(m.max, 17, 5).x(2).a("Min =").g(m.min, 17, 5);
  u.empty();
}

void series_statistics(Unit& u, const RunSpec& rs, const Moments& m) {
  rule(u, '=');
  u.empty();
  if (rs.detrend == 'd') {
    u.rec().x(7).a("Statistics for the detrended series");
    u.empty();
    rule(u, '*');
    u.empty();
  } else if (rs.ndiff > 0) {
    u.rec().x(7).a("Statistics for the differenced series");
    rule(u, '*');
    u.empty();
  } else {
    u.rec().x(7).a("Statistics for the AR series");
    rule(u, '*');
  }
  moment_records(u, m, false);
  rule(u, '=');
}

// Statistics of the residuals e(first + 1 … n) and the whiteness test
// (first the largest retained lag for the built-in fit). The residuals
// before are zero padding.
void residual_statistics(Unit& u, const RunSpec& rs, Work& w, int first, RunRecord& rec, RunPlotData* plot) {
  const int m = rs.n - first;
  std::span<float> z(w.r.data() + first, static_cast<size_t>(m));
  Moments rm = moments(m, z, u);
  const float scale = 1.0f / rm.sd;
  for (float& v : z) v = (v - rm.mean) * scale;
  if (plot) {
    plot->acf = residual_acf(z);
    plot->m = m;
  }
  float pval = 1, q = 0;
  port(z, m, kPortExponent, pval, q, u);
  rec.resid = kept(rm);
  rec.resid_m = m;
  rec.pval = pval;
  rec.qstat = q;
  rec.df = portlags(m, kPortExponent);

  u.empty();
  u.rec().x(7).a("Whiteness test statistic p-value = ").f(pval, 7, 3);
  u.empty();
  u.rec().x(7).a("Statistics for the Residuals");
  rule(u, '*');
  u.empty();
  moment_records(u, rm, true);
}

void log_fit(Io& io, const RunSpec& rs, const Work& w, int count) {
  Unit& log = io.u7;
  for (int j = 0; j < count; ++j) coefficient_line(log, w.in[j], w.a[w.in[j] - 1], w.c[j], w.s[j], 7, 3);
  out(std::span<const double>(w.c.data(), count), std::span<const int>(w.in.data(), count), rs.fitlag, count,
      log, &io.u6);
  rule(log, '*');
  log.empty();
}

// The retained lags of the fit as the coefficient table prints them.
void keep_lags(const Work& w, int count, RunRecord& rec) {
  rec.lags.clear();
  for (int j = 0; j < count; ++j) {
    const float se = w.s[j];
    rec.lags.push_back(LagRecord{w.in[j], w.a[w.in[j] - 1], -w.c[j], se, -(static_cast<float>(w.c[j]) / se)});
  }
}

Moments sm_of(const RunRecord& rec) {
  const SeriesStats& st = rec.series;
  return Moments{st.mean, st.sd, st.skew, st.kurt, st.max, st.min};
}

// Detrending and the series statistics; false when no AR fit is asked for.
// A fit lag that n cannot carry stops with far's own message as part of
// the stop, so that a brief job's report keeps it too.
bool prologue(Io& io, const RunSpec& rs, Work& w, Fit& fit, RunRecord& rec) {
  const int n = rs.n;
  if (rs.detrend == 'd') detrend(io, rs, w, fit, rec.trend_fit);
  Moments sm = moments(n, std::span<const float>(w.x.data(), n), io.u3);
  rec.series = kept(sm);
  fit.mu = sm.mean;
  fit.count = 0;
  if (rs.fitlag <= 0) return false;
  std::string message;
  const int ier = farargs(n, rs.fitlag, message);
  if (ier != 0) stop({&io.u3}, {message, FreeLine().a("Error in subroutine far ier = ").i(ier)});
  return true;
}

void no_lag(Unit& u, const RunSpec& rs, int count) {
  u.empty();
  u.line(" No lag is significant after the iterative least squares AR fit is done");
  u.empty();
  u.rec().x(7).a("po = ").i(count, 1).x(2).a("Run = ").i(rs.run, run_width(rs.run));
  u.empty();
}

// The sections of a fit with count lags in w (w.c, w.s, w.in, residuals in
// w.r from position first on), and their values in rec.
void fit_sections(Io& io, const RunSpec& rs, Work& w, const Levels& lv, int count, float adjr2, float s,
                  int first, const Moments& sm, RunRecord& rec, RunPlotData* plot) {
  rec.count = count;
  rec.adjr2 = adjr2;
  rec.s = s;
  keep_lags(w, count, rec);
  fit_head(io.u3, rs, w, count, adjr2, s);
  root_section(io, rs, w, lv, count, rec.maxroot, plot);
  series_statistics(io.u3, rs, sm);
  residual_statistics(io.u3, rs, w, first, rec, plot);
  if (rs.omode == 'r') log_fit(io, rs, w, count);
}

// A method's fit into the work arrays the sections read: the coefficients
// (w.c), standard errors in single precision (w.s), lags (w.in) and
// residuals (w.r).
void load_fit(const ArFit& f, int n, Work& w) {
  for (int j = 0; j < f.count(); ++j) {
    w.c[j] = f.phi[j];
    w.s[j] = static_cast<float>(f.se[j]);
    w.in[j] = f.L[j];
  }
  for (int t = 0; t < n; ++t) w.r[t] = static_cast<float>(f.e[t]);
}

const char* failure_text(int status) {
  return status == kArNotConverged ? ": the likelihood maximisation did not converge"
                                   : ": the equations are not positive definite";
}

// One method of method=: its title, its fit and its sections, its values
// in rec (a copy of the run's record up to the series statistics).
void method_fit(Io& io, const RunSpec& rs, Work& w, const Levels& lv, ArMethod m, ArShared& shared, ArFit& f,
                RunRecord& rec, RunPlotData* plot) {
  rec.method = method_name(m);
  io.u3.empty();
  io.u3.rec().x(7).a("Method ").a(rec.method);
  if (rs.omode == 'r') io.u7.rec().x(7).a("Method ").a(rec.method);
  armethod(std::span<const float>(w.x.data(), rs.n), rs.n, rs.fitlag, rs.pthresh, m, f, io.u3, &shared);
  if (f.status != kArOk) {
    rec.outcome = FitOutcome::kFailed;
    io.u3.rec().x(7).a("Method ").a(rec.method).a(" could not fit").a(failure_text(f.status));
    return;
  }
  if (f.count() == 0) {
    rec.outcome = FitOutcome::kNoLagKept;
    no_lag(io.u3, rs, 0);
    return;
  }
  rec.outcome = FitOutcome::kFitted;
  load_fit(f, rs.n, w);
  fit_sections(io, rs, w, lv, f.count(), static_cast<float>(f.adjr2), static_cast<float>(f.s), f.first - 1,
               sm_of(rec), rec, plot);
}

}  // namespace

void fit_setting(Unit& u, const RunSpec& rs) {
  u.rec().x(2).a("Lag for AR fit = ").i(rs.fitlag, 6).x(2).a("AR fit p-value threshold").f(rs.pthresh, 7, 4);
  u.empty();
}

bool estimate(Io& io, const RunSpec& rs, Work& w, const Levels& lv, Fit& fit, RunRecord& rec, RunPlotData* plot) {
  if (!prologue(io, rs, w, fit, rec)) return true;
  const int n = rs.n;
  float adjr2 = 0, s = 0;
  int count = 0, ier = 0;
  far(std::span<const float>(w.x.data(), n), w.c, w.s, std::span<float>(w.r.data(), n), w.in, adjr2, s, n,
      rs.fitlag, count, rs.pthresh, ier, io.u3);
  // Every failure of the fit stops the run: none leaves a defined count.
  if (ier != 0) stop({&io.u3}, {FreeLine().a("Error in subroutine far ier = ").i(ier)});
  rec.outcome = count == 0 ? FitOutcome::kNoLagKept : FitOutcome::kFitted;
  if (count == 0) {
    no_lag(io.u3, rs, count);
    return false;
  }
  fit.count = count;
  fit_sections(io, rs, w, lv, count, adjr2, s, w.in[count - 1], sm_of(rec), rec, plot);
  return true;
}

bool estimate(Io& io, const RunSpec& rs, Work& w, const Levels& lv, Fit& fit, RunRecord& rec,
              std::span<const ArMethod> methods, RunPlotData* plot) {
  if (!prologue(io, rs, w, fit, rec)) {
    rec.method = method_name(methods[0]);
    for (std::size_t i = 1; i < methods.size(); ++i) {
      rec.more.push_back(rec);
      rec.more.back().method = method_name(methods[i]);
    }
    return true;
  }
  const RunRecord base = rec;
  std::vector<RunRecord> all;
  std::vector<ArFit> fits(methods.size());
  ArShared shared;  // the run's one series: what its methods have in common
  for (std::size_t i = 0; i < methods.size(); ++i) {
    all.push_back(base);
    method_fit(io, rs, w, lv, methods[i], shared, fits[i], all.back(), i == 0 ? plot : nullptr);
  }
  rec = std::move(all[0]);
  rec.more.assign(std::make_move_iterator(all.begin() + 1), std::make_move_iterator(all.end()));
  // The forecast and the rest of the run go on with the first method's fit.
  if (rec.outcome != FitOutcome::kFitted) return false;
  load_fit(fits[0], rs.n, w);
  fit.count = fits[0].count();
  return true;
}
