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

// Largest repeat count of a run block (the integer reader reads at most 7
// digits).
inline constexpr int kMaxRepeat = 9999999;

// The run block in use: its parameter text and the runs it still serves.
// A block serves one run, or N consecutive runs with repeat=N; the next
// block is read when none are left. It lives for the whole job and also
// keeps the work arrays, so that the runs of a job reuse their storage
// instead of obtaining it afresh; they are released with the block.
struct RunBlock {
  std::string text;
  int left = 0;
  Work work;
};

// Takes the settings of run rs.run from the block in use, reading the next
// run block from io.cnl when the block in use has served all its runs, into
// `rs` (whose driver fields are set); validates them, writes the model
// header and the fit header to the report and derives the lengths. Every
// run of a repeated block does all of this again, as if the block were
// written once per run. Every failed check writes its message and throws
// Stop.
void runspec(Io& io, RunSpec& rs, RunBlock& block);

// Obtains the run's work arrays, zero-filled, reusing the storage `w` holds
// from an earlier run when it is large enough. On failure writes "Unable to
// allocate work space for arrays" to the report and throws Stop.
void allocate(Io& io, const RunSpec& rs, Work& w);
