// The records of a run's synthesis stage: the series header of the report
// and the log, the listing of the series in AR.data, the listing of the
// noise-free response, and the simulated model's coefficients and roots.
#pragma once

#include "units/io.h"
#include "units/run.h"

// Header of the simulated series in the report (sample size, root
// magnitude, sig and noise model, burn-in, in run 1 the detrending method,
// the random-walk forecast note) and, in a multi-run job, in Sim.log.
void series_header(Io& io, const RunSpec& rs);

// The series x(1 … n + nstart) in AR.data after its two header records,
// fixed 15.7 (a stochastic trend: fixed 15.5 and the drift line
// slope·(t − 1) as fixed 15.2); then closes AR.data.
void data_listing(Unit& u, const RunSpec& rs, const Work& w);

// The noise-free response of a one-run job with sig 0: the root setting,
// the coefficient list and the simulated roots in the report; the root
// setting, the coefficient list and x(1 … n) in AR.data, which is opened
// for it when the job did not ask for the file, and then closed.
void response_listing(Io& io, const RunSpec& rs, const Work& w);

// Listing of the simulated roots: amplitudes mag(k) and periods
// 2π / freq(k), k = 1 … order, in the group layout of the root table.
void simulated_roots(const Work& w, int order, Unit& u);
