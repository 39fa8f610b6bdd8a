// The estimation stage of a run and the report records of its results:
// least-squares detrending, statistics of the series, the iterative AR fit,
// the coefficient table, the root tables, the statistics of the series and
// of the residuals with the whiteness test; and their copy in Sim.log.
#pragma once

#include "control/runspec.h"
#include "synthesis/series.h"
#include "units/io.h"

// What the estimation hands on to the forecast.
struct Fit {
  float mu = 0;        // mean of the fitted series x(1 … n)
  float ticept = 0;    // least-squares trend estimates, single precision
  float tb1 = 0;
  float tb2 = 0;
  int count = 0;       // retained lags; lags in w.in, coefficients phi in w.c
};

// Runs the estimation and writes the results. Returns false when the run
// ends here (an AR fit that kept no lag); fatal failures write their
// message and throw Stop.
bool estimate(Io& io, const RunSpec& rs, Work& w, const Levels& lv, Fit& fit);
