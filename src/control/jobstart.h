// jobstart: the steps that start a job, shared by the plain job, a part of
// a split job and the merge of the parts: the control file opened, the
// job's outputs created and its seed chosen.
#pragma once

#include "control/jobrun.h"
#include "control/program.h"
#include "units/io.h"

// Opens quintrel.cnl as unit 1, or stops with " Quintrel.cnl file does not
// exist in the working directory" or the open-failure record.
void open_control(Io& io);

// Creates the job's outputs other than the report, in io.outdir, as the
// program block asks for them (Summary.out and Summary.csv first, so that
// no earlier job's summary stands beside this job's files whatever ends
// it), and writes the CSV headers.
void open_job_files(Io& io, const ProgramBlock& pb);

// What the plots and the page state about the job (its seed `seed`).
void start_figures(Study& study, const ProgramBlock& pb, std::uint64_t seed);

// The job's seed into io.seed: the setting, or the clock's when there is
// none (a malformed setting stopped the reading of the program block). Shows " Random seed = N" for a job with
// runs.
void choose_seed(Io& io, const ProgramBlock& pb);

// The job's outputs created (open_job_files), its seed chosen and shown,
// what the summary and the plots state about it, and an earlier job's page
// and plots removed (figures_clear).
void start_job(Io& io, Study& study, const ProgramBlock& pb);

// A split job's parts must share one seed: stops when the program block
// has no seed= of its own.
[[noreturn]] void needs_seed(Io& io);
