// The synthesis stage of a run: lays out the model, draws the innovations,
// generates the series with its trend, lists it in AR.data when asked and
// differences it when asked.
#pragma once

#include "control/runspec.h"
#include "units/io.h"

// What the synthesis hands on to the estimation and the forecast.
struct Levels {
  float xn = 0;      // x(n) before differencing
  float first = 0;   // x(1) before differencing (set when differenced)
  float dmean = 0;   // mean first difference (set when differenced)
};

// Runs the synthesis stage. Returns false when the run ends here (the
// deterministic-response mode of a one-run job with sig exactly 0), true
// when x(1 … n) is ready for the estimation and x(n + 1 … n + nstart) holds
// the undifferenced continuation.
bool synthesise(Io& io, const RunSpec& rs, Work& w, Levels& lv);

// Listing of the simulated roots: amplitudes mag(k) and periods
// 2π / freq(k), k = 1 … order, in the group layout of the root table.
void simulated_roots(const Work& w, int order, Unit& u);
