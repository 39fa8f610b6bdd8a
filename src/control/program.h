// program: the program block of the control file, the job's settings.
#pragma once

#include <cstdint>
#include <string>

#include "units/io.h"

// The settings of the program block.
struct ProgramBlock {
  int nruns = 0;
  float pthresh = 0;            // the job's p-value threshold; a run block may set its own
  char modes[2] = {'n', 'n'};   // forecast mode, output mode (see RunSpec)
  int seed_status = 1;          // seedread's status
  std::uint64_t seed = 0;       // set when seed_status is 0
  int first = 1;                // number of the job's first run
  bool first_given = false;     // first run= is in the block
  bool csv = false;             // write Runs.csv and Lags.csv
  bool summary = false;         // write Summary.out (jobs of two or more runs)
  bool brief = false;           // no per-run sections in ARfit.out, no Sim.log
  bool plots = false;           // draw the plots (word plots, or html)
  bool html = false;            // write Report.html (word html)
  bool tables = false;          // write Tables/ (word tables, jobs of two or more runs)
  bool methods = false;         // a run block sets method= (a method column in the CSV files)
  int last() const { return first + nruns - 1; }   // cannot overflow: checked on reading
};

// Reads the program block from io.cnl and checks it. Every failed check
// writes its message to the report and standard output and throws Stop.
ProgramBlock read_program_block(Io& io);

// True when the job tallies its runs: a summary, or the plots or tables of
// a study.
bool tallied(const ProgramBlock& pb);

// A digest of quintrel.cnl as the job reads it (each line's first 80
// characters): the parts of a split job, their merge and a resumed job
// must come from the file that started them.
std::string control_digest(Platform& plat);
