// The synthesis stage of a run (see series.h).
#include "synthesis/series.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "reports/out.h"
#include "synthesis/argen.h"
#include "synthesis/l90rand.h"
#include "synthesis/polycof.h"
#include "synthesis/trend.h"
#include "units/fields.h"
#include "units/stop.h"

namespace {

// Groups of the coefficient list per record.
constexpr int kCoefficientGroups = 20;

// " a(j)= -a(j)" for j = 1 … p, the regression sign φ(j) = -a(j).
void coefficient_list(const Work& w, int p, Unit& u) {
  Groups g(u, kCoefficientGroups);
  for (int j = 1; j <= p; ++j) {
    std::string& b = g.next();
    b += " a(";
    put_i(b, j, 2);
    b += ")= ";
    put_f(b, -w.a[j - 1], 9, 5);
  }
}

void open_data_file(Io& io) {
  if (io.u2.is_open()) return;
  int status = 0;
  auto sink = io.plat.create("AR.data", status);
  if (!sink) {
    io.u6.free().a("**** Error on opening file ar.data ").i(status);
    throw Stop{1, ""};
  }
  io.u2.attach(std::move(sink), "AR.data");
}

// Noise-free response of the AR recursion from unit start values, listed in
// the report and in AR.data; the run ends after it.
void deterministic_response(Io& io, const RunSpec& rs, Work& w) {
  const int p = rs.p, n = rs.n;
  std::fill(w.x.begin(), w.x.begin() + (p + 1), 1.0f);
  argen(w.r, w.e, w.x, w.a, 0.0f, p, n, 0, n, 0.0f, io.u3);

  // The listing goes to AR.data even when the job did not ask for the file.
  open_data_file(io);
  for (Unit* u : {&io.u3, &io.u2}) u->rec().x(7).a("Root Max Magnitude = ").f(rs.rmag, 9, 3);
  io.u3.rec().x(7).a("1st Root Frequency = ").f(rs.rfreq, 5, 3);
  io.u3.empty();
  io.u2.rec().x(7).a("1st Root Frequency = ").f(rs.rfreq, 5, 3);
  coefficient_list(w, p, io.u3);
  if (p > 1) {
    io.u3.empty();
    io.u3.rec().x(7).a("Amplitudes & Periods of the Roots of the AR Polynomial");
    io.u3.empty();
    simulated_roots(w, p, io.u3);
  }
  io.u3.free();
  coefficient_list(w, p, io.u2);
  for (int t = 0; t < n; ++t) io.u2.rec().f(w.x[t], 15, 7);
  io.u2.close();
}

void header_records(Io& io, const RunSpec& rs) {
  Unit& u = io.u3;
  u.rec().x(2).a("N = ").i(rs.n, 9).x(2).a("Max Root Magnitude = ").f(rs.rmag, 9, 3);
  u.empty();
  u.rec().x(2).a("Input sig = ").f(rs.sig, 7, 3).x(7).a("Noise Model is ").label(rs.innov_name);
  u.empty();
  u.rec().x(2).i(rs.nburn, 8).a(" Recursions to achieve stationarity of the AR process");
  if (rs.run == 1) {
    if (rs.detrend == 'd') {
      u.empty();
      u.rec().x(2).a("Data detrended using a least squares fit");
      u.empty();
    }
    if (rs.ndiff == 1) {
      u.empty();
      u.rec().x(7).a("First difference used to detrend the data");
    } else if (rs.ndiff == 2) {
      u.empty();
      u.rec().x(7).a("Second difference used to detrend the data");
    }
  }
  if (rs.fmode == 'w') u.rec().x(2).a("Random walk of forecasts is used");

  if (rs.omode != 'r') return;
  Unit& log = io.u7;
  for (auto [order, kind] : {std::pair{rs.p, " AR("}, std::pair{rs.q, " MA("}}) {
    if (order <= 0) continue;
    log.rec().x(2).a("N = ").i(rs.n, 9).x(2).a("Max Root Magnitude = ").f(rs.rmag, 9, 3).a(kind).i(order, 2).a(") model");
    log.rec().x(2).a("Innovations sig = ").f(rs.sig, 7, 3).x(7).a("Innovations ").label(rs.innov_name);
  }
  if (rs.run == 1) {
    if (rs.detrend == 'd') {
      log.rec().x(2).a("Data detrended using a least squares fit");
      log.empty();
    }
    if (rs.ndiff == 1) log.rec().x(7).a("First difference used");
    if (rs.ndiff == 2) log.rec().x(7).a("Second difference used");
  }
}

void generate(const RunSpec& rs, Work& w, Unit& report) {
  const int n = rs.n, len = rs.n + rs.nstart;
  std::vector<float>& x = w.x;
  if (rs.trend == 's') {
    // Random walk with drift whose increments are the AR(p) series.
    argen(w.r, w.e, w.x, w.a, 0.0f, rs.p, n, rs.nburn, rs.nstart, rs.sig, report);
    x[0] = w.r[0];
    for (int t = 1; t < len; ++t) x[t] = static_cast<float>(static_cast<double>(x[t - 1]) + rs.slope + w.r[t]);
  } else if (rs.p > 0) {
    argen(w.x, w.e, w.r, w.a, 0.0f, rs.p, n, rs.nburn, rs.nstart, rs.sig, report);
  }
  if (rs.q > 0) {
    // x(t) = sig · Σ a(l)·e(t + q - l): the products in single precision,
    // their sum in double.
    for (int t = 0; t < len; ++t) {
      double sum = 0;
      for (int l = 1; l <= rs.q; ++l) sum += w.a[l - 1] * w.e[t + rs.q - l];
      x[t] = static_cast<float>(rs.sig * sum);
    }
  }
  if (rs.trend == 't') {
    for (int t = 1; t <= len; ++t) {
      double add = static_cast<double>(rs.icept) + rs.slope * trend_x1(t, n) + rs.quad * trend_x2(t, n);
      x[t - 1] = static_cast<float>(x[t - 1] + add);
    }
  }
}

// With the coefficients rounded to single precision, a high-order model
// whose roots crowd near 1 can have roots outside the unit circle, and its
// recursion then overflows. Nothing sound can be fitted to that series.
void check_finite(Io& io, const RunSpec& rs, const Work& w) {
  const int len = rs.n + rs.nstart;
  for (int t = 0; t < len; ++t) {
    if (std::isfinite(w.x[t])) continue;
    for (Unit* u : {&io.u3, &io.u6}) {
      u->free().a("The simulated series overflows at t =").i(t + 1)
          .a(": the AR recursion diverged (its coefficients, rounded to single precision, are not stationary)");
    }
    throw Stop{1, ""};
  }
}

void data_listing(Io& io, const RunSpec& rs, const Work& w) {
  Unit& u = io.u2;
  const int len = rs.n + rs.nstart;
  u.rec().x(2).a("Innovations sig = ").f(rs.sig, 7, 3).x(2).a("Model ").label(rs.innov_name).x(2)
      .a("Max Root Magnitude = ").f(rs.rmag, 9, 3);
  u.rec().i(len, 9).x(2).a("1.0 (f15.7)");
  for (int t = 1; t <= len; ++t) {
    if (rs.trend == 's') {
      u.rec().f(w.x[t - 1], 15, 5).x(2).f(rs.slope * static_cast<float>(t - 1), 15, 2);
    } else {
      u.rec().f(w.x[t - 1], 15, 7);
    }
  }
  u.close();
}

void difference(const RunSpec& rs, Work& w, Levels& lv) {
  const int n = rs.n;
  std::vector<float>& x = w.x;
  lv.xn = x[n - 1];
  lv.first = 0;
  lv.dmean = 0;
  if (rs.ndiff < 1) return;
  double sum = 0;
  for (int t = 0; t < n; ++t) {
    w.e[t] = x[t + 1] - x[t];
    sum += w.e[t];
  }
  lv.first = x[0];
  lv.dmean = static_cast<float>(sum / n);
  if (rs.ndiff == 2) {
    for (int t = 0; t + 1 < n; ++t) x[t] = w.e[t + 1] - w.e[t];
    x[n - 1] = 0;
  } else {
    std::copy(w.e.begin(), w.e.begin() + n, x.begin());
  }
}

}  // namespace

void simulated_roots(const Work& w, int order, Unit& u) {
  std::vector<double> period(static_cast<size_t>(order));
  for (int k = 0; k < order; ++k) period[k] = 2 * std::numbers::pi / w.freq[k];
  rootgroups(std::span<const double>(w.mag.data(), static_cast<size_t>(order)), period, u);
}

bool synthesise(Io& io, const RunSpec& rs, Work& w, Levels& lv) {
  std::fill(w.x.begin(), w.x.end(), 0.0f);
  std::fill(w.r.begin(), w.r.end(), 0.0f);
  std::fill(w.a.begin(), w.a.end(), 0.0f);
  layout(rs.order(), rs.rmag, rs.rfreq, w.mag, w.freq, w.root, w.a, io.u3);

  if (rs.nruns == 1 && rs.sig == 0) {
    deterministic_response(io, rs, w);
    return false;
  }

  // Every run reseeds: from the job's seed and the run number, so runs of
  // one job draw different innovations and a job with a given seed repeats.
  io.rng.seed(run_seed(io.seed, rs.run));
  l90rand(rs.ndraw(), w.e, rs.innov, 'n', io.rng, io.u6);

  header_records(io, rs);
  generate(rs, w, io.u3);
  check_finite(io, rs, w);
  if (rs.omode == 'd') data_listing(io, rs, w);
  difference(rs, w, lv);
  io.u3.rec().x(1).c('*', 77);
  return true;
}
