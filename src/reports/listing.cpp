// The records of the synthesis stage (see listing.h).
#include "reports/listing.h"

#include <numbers>
#include <span>
#include <vector>

#include "reports/out.h"

namespace {

// Groups of the coefficient list per record.
constexpr int kCoefficientGroups = 20;

// " a(j)= -a(j)" for j = 1 … p, the regression sign φ(j) = -a(j).
void coefficient_list(const Work& w, int p, Unit& u) {
  Groups g(u, kCoefficientGroups);
  for (int j = 1; j <= p; ++j) g.next().a(" a(").i(j, 2).a(")= ").f(-w.a[j - 1], 9, 5);
}

void log_header(Unit& log, const RunSpec& rs) {
  for (auto [order, kind] : {std::pair{rs.p, " AR("}, std::pair{rs.q, " MA("}}) {
    if (order <= 0) continue;
    log.rec().x(2).a("N = ").i(rs.n, 9).x(2).a("Max Root Magnitude = ").f(rs.rmag, 9, 3).a(kind).i(order, 2).a(") model");
    log.rec().x(2).a("Innovations sig = ").f(rs.sig, 7, 3).x(7).a("Innovations ").label(rs.innov_name);
  }
  if (rs.run != 1) return;
  if (rs.detrend == 'd') {
    log.rec().x(2).a("Data detrended using a least squares fit");
    log.empty();
  }
  if (rs.ndiff == 1) log.rec().x(7).a("First difference used");
  if (rs.ndiff == 2) log.rec().x(7).a("Second difference used");
}

// The detrending method, stated once, in run 1.
void method_records(Unit& u, const RunSpec& rs) {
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

}  // namespace

void series_header(Io& io, const RunSpec& rs) {
  Unit& u = io.u3;
  u.rec().x(2).a("N = ").i(rs.n, 9).x(2).a("Max Root Magnitude = ").f(rs.rmag, 9, 3);
  u.empty();
  u.rec().x(2).a("Input sig = ").f(rs.sig, 7, 3).x(7).a("Noise Model is ").label(rs.innov_name);
  u.empty();
  u.rec().x(2).i(rs.nburn, 8).a(" Recursions to achieve stationarity of the AR process");
  if (rs.run == 1) method_records(u, rs);
  if (rs.fmode == 'w') u.rec().x(2).a("Random walk of forecasts is used");
  if (rs.omode == 'r') log_header(io.u7, rs);
}

void data_listing(Unit& u, const RunSpec& rs, const Work& w) {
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

void response_listing(Io& io, const RunSpec& rs, const Work& w) {
  const int p = rs.p;
  // The listing goes to AR.data even when the job did not ask for the file.
  open_or_stop(io, io.u2, "AR.data", "**** Error on opening file ar.data ");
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
  for (int t = 0; t < rs.n; ++t) io.u2.rec().f(w.x[t], 15, 7);
  io.u2.close();
}

void simulated_roots(const Work& w, int order, Unit& u) {
  std::vector<double> period(static_cast<size_t>(order));
  for (int k = 0; k < order; ++k) period[k] = 2 * std::numbers::pi / w.freq[k];
  rootgroups(std::span<const double>(w.mag.data(), static_cast<size_t>(order)), period, u);
}
