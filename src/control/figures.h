// figures: the job's plots (word plots), Report.html (word html, which
// implies plots) and a study's tables (word tables, study/tables.h),
// gathered during the runs and written after a normal end of the job.
// Nothing of this runs, and no folder Plots/ or Tables/ is made, unless the
// program block asks for it.
#pragma once

#include "study/page.h"
#include "reports/plotdata.h"
#include "study/plots.h"
#include "reports/runrecord.h"
#include "study/summary.h"
#include "units/io.h"

struct Figures {
  bool plots = false;        // draw the plots
  bool html = false;         // write Report.html
  bool tables = false;       // write Tables/ (a study only)
  PageJob job;               // what the page states about the job
  StudyPlotData study;       // a study's gathered values
  RunPlotData run;           // what the run of a one-run job handed on
  RunRecord last;            // the one-run job's record
};

// When a job that asks for plots (or html) starts, before any run: removes
// an earlier job's Report.html and the scripts, data and drawings in Plots/
// (NAME.gp, NAME.dat, NAME.svg; other files stay), so that none stands
// beside this job's outputs whatever ends it. A name that cannot be removed stops the job:
//   " **** Error on removing Report.html: <reason>"
void figures_clear(Io& io, const Figures& f);

// After a finished run (added to sum when the job is a study).
void figures_add(Figures& f, const Summary& sum, const RunRecord& r);
// After another method's record of that run (method=), added to sum just
// before: its estimates for the distribution plots of its method's group.
void figures_add_method(Figures& f, const Summary& sum, const RunRecord& r);

// Writes Plots/ and Report.html as the job asked, the study's from sum.
// Each Plots/NAME.svg is removed before gnuplot runs, so gnuplot writes a
// new file. Where gnuplot drew not every plot, one line on standard error
// says so and the status stays as it is; a file that cannot be written is
// reported there ("**** Error on writing Plots/NAME.gp: <reason>") and
// makes the status 1. An interrupt while gnuplot draws ends the drawing
// (its process group is killed) and writes no page: the caller sees
// io.plat.interrupted().
void figures_write(Io& io, Figures& f, const Summary& sum, int& status);
