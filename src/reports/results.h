// The estimation stage of a run and the report records of its results:
// least-squares detrending, statistics of the series, the iterative AR fit,
// the coefficient table, the root tables, the statistics of the series and
// of the residuals with the whiteness test; and their copy in Sim.log.
// Also the record of the fit's setting, written when the run's settings
// have been read.
#pragma once

#include <span>

#include "estimation/arfit.h"
#include "reports/plotdata.h"
#include "reports/runrecord.h"
#include "units/io.h"
#include "units/run.h"

// The fit's setting in the report, written with the run's other settings:
// the fit lag and the p-value threshold, then an empty record.
void fit_setting(Unit& u, const RunSpec& rs);

// Runs the estimation and writes the results, keeping the values the
// report prints in `rec` (the series and residual statistics, the trend
// fit, the fit's outcome, lags and estimates, the whiteness test, the
// largest fitted root amplitude) at full precision, and when plot is not
// null the fitted roots and the residual autocorrelations there. Returns
// false when the run ends here (an AR fit that kept no lag); fatal failures
// write their message and throw Stop.
bool estimate(Io& io, const RunSpec& rs, Work& w, const Levels& lv, Fit& fit, RunRecord& rec,
              RunPlotData* plot = nullptr);

// The same stage with the methods of method= (at least one) fitted in turn
// to the one series, each under a one-line title "Method <name>" in the
// report (and in Sim.log when it is written): rec receives the first
// method's values and rec.more the others', each with its method. A failed
// fit writes "Method <name> could not fit: …" and is the outcome "failed";
// none stops the run. The forecast goes on with the first method's fit:
// returns false when that fit kept no lag or failed.
bool estimate(Io& io, const RunSpec& rs, Work& w, const Levels& lv, Fit& fit, RunRecord& rec,
              std::span<const ArMethod> methods, RunPlotData* plot = nullptr);
