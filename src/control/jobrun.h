// jobrun: the runs of a job, one after another in this process or spread
// over worker threads, with the same outputs byte for byte: every run's
// records reach the files in run order, and a run that stops the job
// leaves the runs after it without a trace.
#pragma once

#include "control/figures.h"
#include "control/loop.h"
#include "control/program.h"
#include "control/progress.h"
#include "control/journal.h"
#include "study/summary.h"
#include "units/io.h"

// What a job gathers over its runs, kept outside the runs so that
// Summary.out can be finished after an error stop too.
struct Study {
  bool summary = false;         // Summary.out is to be written
  Summary sum;
  SummaryJob job;
  int current = 0;              // the run in progress
  bool running = false;         // a run is in progress (current is its number)
  Progress progress;            // the progress line on a terminal
  Figures fig;                  // the plots and the page, when asked for
  int signal = 0;               // the interrupt that ended the job (0: none)
  int interrupted_after = 0;    // the last run finished before it
  Journal journal;              // what a resumed job needs (see journal.h)
};

// The job's settings for every run, from the program block.
JobSettings job_settings(const ProgramBlock& pb);

// The banner of a run of a multi-run job (or of a rerun of one run).
void banner(Unit& u, int run);

// A finished run written out (its CSV rows after its records, see
// runout.h) and then counted in the summary: a run whose write was refused
// stops the job before it is counted, as it has no Runs.csv row.
void record_run(Io& io, const ProgramBlock& pb, Study& study, const RunRecord& rec);
// The counting part of record_run: the summary's tallies and the plots'.
void tally_run(const ProgramBlock& pb, Study& study, const RunRecord& rec);

// Writes out what the units hold, the report files first, then Lags.csv,
// then Runs.csv (see runout.h); a refused write stops, naming the file.
void flush_run(Io& io);

// Runs runs `first` … `last` of the job (first >= pb.first); runs 1 …
// first − 1 are passed over so that every run has the settings it has in
// the whole job. With `workers` above 1 the runs are made by that many
// threads, this one among them, and written in run order by this one. A brief job keeps its runs' sections
// out of the report: only a stop's message reaches it. An interrupt
// (SIGINT, SIGTERM) lets the run in progress finish and starts no other:
// " Interrupted after run N" goes to the report and standard error and
// study.signal is set.
void run_loop(Io& io, const ProgramBlock& pb, int first, int last, int workers, Study& study);
