// methods: the method= setting of a run block, a comma-separated list of
// methods (estimator-rule, see estimation/arfit.h) fitted in turn to the
// run's one series. It is not a list of the grid: it multiplies no
// conditions and draws no new series.
#pragma once

#include <string>
#include <vector>

#include "estimation/arfit.h"
#include "units/io.h"

// The methods of a run block's text: empty when the block has no method=.
// An unknown name, an undefined combination (burg-t, mle-t), an empty name
// or a method listed twice writes
//   "Unknown method <name> in method=: the methods are yw-t,yw-full,…"
// (or "Method <name> is listed twice in method=") to the report and the
// console and throws Stop.
std::vector<ArMethod> read_methods(Io& io, const std::string& text);

// Whether a run block of the control file sets method=: the study files of
// such a job have a method column. Reads quintrel.cnl once more, from the
// start; false when it cannot be read (the job's own reading reports that).
bool job_uses_methods(Io& io);
