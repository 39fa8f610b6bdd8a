// resume: a job (or a part of a split job) that an interrupt or a kill
// ended goes on after its last complete run (quintrel --resume), and ends
// with the outputs the uninterrupted job would have written, byte for byte
// but the closing block's date and times. The journal it reads, and the
// job keeps as it runs, is described in journal.h.
#pragma once

#include "control/journal.h"
#include "control/program.h"
#include "units/io.h"

struct Study;

// Continues the job of io.outdir: reads its journal, refuses outputs of
// another control file or seed, opens every output it wrote again cut
// after the last complete run, tallies the complete runs again into
// `study` (its summary and plots) and opens the journal again. Sets
// io.seed and returns the first run still to make (pb.last() + 1 when every
// run was complete). Each refusal writes its message to standard output
// and stops:
//   " Nothing to resume here: no job was interrupted in this directory"
//   " The outputs here are of another control file: quintrel --resume goes on with the job that made them"
//   " The outputs here were made with seed 42, not 7"
//   " Cannot resume: Runs.csv is shorter than its complete runs (<reason>)"
int resume_job(Io& io, Study& study, const ProgramBlock& pb);
