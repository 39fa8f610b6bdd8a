// loop: one run of the job, from its settings to its last record.
#pragma once

#include <string>

#include "control/runspec.h"
#include "reports/plotdata.h"
#include "reports/runrecord.h"
#include "units/io.h"

// What every run takes from the program block.
struct JobSettings {
  int nruns = 0;              // runs of the job
  float pthresh = 0;          // the job's p-value threshold (a run block may set its own)
  char fmode = 'n';           // forecast mode (see RunSpec)
  char omode = 'n';           // output mode (see RunSpec)
  bool methods = false;       // a run block of the job sets method=: every
                              // run's records name their method
};

// Runs run number `run` of condition `condition` with the settings of
// `text`, its condition's parameter text (see plan.h), in the work arrays
// `w` (reused from run to run). Returns when the run is complete or ended
// early without an error, with its values in `rec`: the settings, the seed
// and the true coefficients once the model is laid out, the results as far
// as the run went. A fatal error writes its message and throws Stop. When
// plot is not null, the run also hands on there what its plots need (see
// reports/plotdata.h).
void loop(Io& io, const JobSettings& job, int run, int condition, const std::string& text, Work& w,
          RunRecord& rec, RunPlotData* plot = nullptr);
