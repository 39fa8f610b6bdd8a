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

// After a finished run (added to sum when the job is a study).
void figures_add(Figures& f, const Summary& sum, const RunRecord& r);

// Writes Plots/ and Report.html as the job asked, the study's from sum.
// Where gnuplot drew not every plot, one line on standard error says so and
// the status stays as it is; a file that cannot be written is reported
// there ("**** Error on writing Plots/NAME.gp: <reason>") and makes the
// status 1.
void figures_write(Io& io, Figures& f, const Summary& sum, int& status);
