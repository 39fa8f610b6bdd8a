// One run of the job (see loop.h): reading its settings, synthesis,
// estimation with the results, and forecast.
#include "control/loop.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "control/methods.h"
#include "control/runspec.h"
#include "estimation/trend.h"
#include "reports/forecast.h"
#include "reports/listing.h"
#include "reports/results.h"
#include "reports/rules.h"
#include "synthesis/l90rand.h"
#include "synthesis/polycof.h"
#include "synthesis/series.h"
#include "units/stop.h"

namespace {

// With the coefficients rounded to single precision, a high-order AR model
// whose roots crowd near 1 can have roots outside the unit circle, and its
// recursion then overflows. An MA model has no recursion, but roots of a
// large magnitude give coefficients whose weighted sums overflow. Nothing
// sound can be fitted to either series.
void check_finite(Io& io, const RunSpec& rs, const Work& w) {
  const int t = overflow_at(rs, w);
  if (t == 0) return;
  const char* why = rs.q > 0
      ? ": the MA series diverged (its coefficients, rounded to single precision, are too large)"
      : ": the AR recursion diverged (its coefficients, rounded to single precision, are not stationary)";
  stop({&io.u3, &io.u6}, {FreeLine().a("The simulated series overflows at t =").i(t).a(why)});
}

// The series as simulated, its trend curve and the simulated roots, for the
// plots.
void keep_series(const RunSpec& rs, const Work& w, RunPlotData& plot) {
  const int len = rs.n + rs.nstart;
  plot.n = rs.n;
  plot.series.assign(w.x.begin(), w.x.begin() + len);
  plot.trend.clear();
  if (rs.trend == 't')
    for (int t = 1; t <= len; ++t) plot.trend.push_back(trend_curve(t, rs.n, rs.icept, rs.slope, rs.quad));
  plot.true_roots.assign(w.root.begin(), w.root.begin() + std::min<size_t>(w.root.size(), rs.order()));
}

// The synthesis stage. Returns false when the run ends here (the
// deterministic-response mode of a one-run job with sig exactly 0), true
// when x(1 … n) is ready for the estimation and x(n + 1 … n + nstart) holds
// the undifferenced continuation.
// The work arrays come from allocate: x, e and r hold what the run writes
// before it reads them (see series_written), the rest zeros.
bool synthesise(Io& io, const RunSpec& rs, Work& w, Levels& lv, RunRecord& rec, RunPlotData* plot) {
  layout(rs.order(), rs.rmag, rs.rfreq, w.mag, w.freq, w.root, w.a, io.u3);
  const std::uint64_t seed = run_seed(io.seed, rs.run);
  rec = runrecord(rs, seed, w.a);

  if (rs.nruns == 1 && rs.sig == 0) {
    response(rs, w, io.u3);
    response_listing(io, rs, w);
    return false;
  }

  // Every run reseeds: from the job's seed and the run number, so runs of
  // one job draw different innovations and a job with a given seed repeats.
  io.rng.seed(seed);
  l90rand(rs.ndraw(), w.e, rs.innov, 'n', io.rng, io.u6);

  series_header(io, rs);
  generate(rs, w, io.u3);
  if (rs.trend == 't')
    add_trend(std::span<float>(w.x.data(), static_cast<size_t>(rs.n + rs.nstart)), rs.n, rs.icept, rs.slope, rs.quad);
  check_finite(io, rs, w);
  if (plot) keep_series(rs, w, *plot);
  if (rs.omode == 'd') data_listing(io.u2, rs, w);
  difference(rs, w, lv);
  if (rs.ndiff > 0) {
    rec.has_dmean = true;
    rec.dmean = lv.dmean;
  }
  rule(io.u3, '*', kWideRuleWidth);
  return true;
}

}  // namespace

void loop(Io& io, const JobSettings& job, int run, int condition, const std::string& text, Work& w,
          RunRecord& rec, RunPlotData* plot) {
  RunSpec rs;
  rs.run = run;
  rs.condition = condition;
  rs.nruns = job.nruns;
  rs.pthresh = job.pthresh;
  rs.fmode = job.fmode;
  rs.omode = job.omode;
  runspec(io, rs, text);
  // The built-in fit alone, unless the job lists methods: a block without
  // method= then fits yw-t under its title.
  std::vector<ArMethod> methods = read_methods(io, text);
  if (methods.empty() && job.methods) methods.push_back(ArMethod{ArEstimator::yw, ArRule::t});

  allocate(io, rs, w);
  Levels lv;
  if (!synthesise(io, rs, w, lv, rec, plot)) return;
  Fit fit;
  if (methods.empty() ? !estimate(io, rs, w, lv, fit, rec, plot) : !estimate(io, rs, w, lv, fit, rec, methods, plot))
    return;
  if (rs.nruns == 1 && rs.fmode != 'n') forecast(io, rs, w, lv, fit, plot);
}
