// loop: one run of the job, from its run block to its last record.
#pragma once

#include "units/io.h"

// Runs run number `run` of `nruns` with the job's p-value threshold, the
// forecast and output mode characters (modes[0], modes[1]) and the report
// unit `iout` (always 3). Returns when the run is complete or ended early
// without an error; a fatal error writes its message and throws Stop.
void loop(Io& io, int run, int nruns, float pthresh, const char modes[2], int iout);
