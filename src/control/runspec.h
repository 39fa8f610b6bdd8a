// runspec: reads the settings of one run from its run block of the control
// file, validates them and announces them in the run report; allocate: the
// run's work arrays. The types RunSpec and Work are in units/run.h.
#pragma once

#include "units/io.h"
#include "units/run.h"

// Burn-in for a largest root magnitude: the nearest integer to
// -4 / log10(max(0.9, rmag) - 0.00001) in single precision steps (0.5 gives
// 87, 0.95 gives 180, 0.99 gives 916); 0 when that is negative or not finite
// (an MA model with rmag above 1).
int burnin(float rmag);

// Takes the settings of run rs.run from `text`, the parameter text of its
// condition (see plan.h), into `rs` (whose driver fields are set; a
// threshold= in the text replaces the job's rs.pthresh); validates them,
// writes the model header and the fit header to the report and derives the
// lengths. Every run of a repeated block does all of this again, as if the
// block were written once per run. Every failed check writes its message
// and throws Stop.
void runspec(Io& io, RunSpec& rs, const std::string& text);

// The checks of a run's settings that the estimation would otherwise make
// only after the simulation: the fit lag against n and the degrees of
// freedom. Writes the message the run would stop with and throws Stop.
void precheck(Io& io, const RunSpec& rs);

// Obtains the run's work arrays, reusing the storage `w` holds from an
// earlier run when it is large enough: zero-filled, except that the series
// arrays x, e and r of a run that draws innovations (series_written) hold
// what they held before (or nothing yet), their first order() elements
// zero, as the run writes every other element it reads. On failure writes "Unable to
// allocate work space for arrays" to the report and throws Stop.
void allocate(Io& io, const RunSpec& rs, Work& w);
bool series_written(const RunSpec& rs);
