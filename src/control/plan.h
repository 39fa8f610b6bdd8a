// plan: which settings each run of a job has. The run blocks of the
// control file are read strictly forward; a block serves one run, or
// repeat=N runs, or, with lists (see grid.h), N runs of each of its
// conditions, the conditions in order. Runs are numbered from 1 through the
// whole file, so run k has the same block, condition, settings and seed in
// every job that reaches it: a job whose first run is K passes over runs
// 1 … K − 1 without simulating them.
#pragma once

#include <string>

#include "control/grid.h"
#include "control/loop.h"
#include "units/io.h"

// The run block in use and the place of the job in it.
struct RunBlock {
  std::string text;            // the block's parameter text as written
  Grid grid;                   // its lists
  long long repeat = 1;        // runs of each condition
  long long runs = 0;          // runs the block serves: conditions × repeat
  long long served = 0;        // runs taken from it (or passed over) so far
  int first_condition = 1;     // number of its first condition in the file
  int next_condition = 1;      // number of the first condition of the next block
  long long index = -1;        // the condition of `condition` (0-based in the block), -1 for none yet
  std::string condition;       // the text of the condition in use
  // The text of the last block whose lists, repeat count and hints were
  // read without a message, and its repeat count: a block of the same text
  // that follows it has the same lists (still in grid) and count, and no
  // message either. Empty when the last block wrote one.
  std::string quiet_text;
  long long quiet_repeat = 1;
};

// Passes over `count` runs from run number `run` on, reading the blocks
// they would come from as their runs would (only the simulation is
// skipped): their repeat counts and lists, and the settings of every
// condition a passed-over run belongs to, read and checked with the job's
// settings `job` as the run would check them (the report's model and fit
// headers are not written). A block that cannot be read writes the
// message its run would write and throws Stop.
void skip_runs(Io& io, RunBlock& block, const JobSettings& job, long long count, int run);

// Takes run `run` (the one after the runs taken or passed over before),
// reading the next run block when the block in use has served all its
// runs. On return block.condition holds the settings' text of the run and
// the result is its condition number in the file. Every failure (the end
// of the file, a repeat count or a list that cannot be read) writes its
// message and throws Stop.
int next_run(Io& io, RunBlock& block, int run);
