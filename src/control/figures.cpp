// The job's plots and report page (see figures.h).
#include "control/figures.h"

#include <cerrno>
#include <memory>

#include "study/measures.h"
#include "study/tables.h"

namespace {

bool write_page(Io& io, const std::string& text, int& status) {
  int rc = 0;
  std::unique_ptr<Sink> s = io.plat.create("Report.html", rc);
  if (s && (!s->write(text) || !s->close())) rc = EIO;
  if (rc == 0) return true;
  io.u0.line("**** Error on writing Report.html: " + io.plat.reason(rc));
  status = 1;
  return false;
}

// Tables/ of a study; a file that cannot be written is reported and makes
// the status 1.
void write_study_tables(Io& io, const std::vector<ConditionMeasures>& cm, int& status) {
  std::string failed;
  if (int rc = write_tables(io.plat, study_tables(cm), failed); rc != 0) {
    io.u0.line("**** Error on writing " + failed + ": " + io.plat.reason(rc));
    status = 1;
  }
}

}  // namespace

void figures_add(Figures& f, const Summary& sum, const RunRecord& r) {
  if (!f.plots) return;
  if (f.job.nruns == 1) {
    f.last = r;
    return;
  }
  plots_add(f.study, sum, r);
}

void figures_write(Io& io, Figures& f, const Summary& sum, int& status) {
  if ((!f.plots && !f.tables) || f.job.nruns < 1) return;
  std::vector<ConditionMeasures> cm;
  if (f.job.nruns > 1) cm = measures(sum);
  if (f.tables && f.job.nruns > 1) write_study_tables(io, cm, status);
  if (!f.plots) return;
  std::vector<Plot> plots;
  if (f.job.nruns > 1) {
    plots = study_plots(cm, f.study);
  } else {
    plots = run_plots(f.last, f.run);
  }
  Drawing d;
  std::string failed;
  if (int rc = draw_plots(io.plat, plots, d, failed); rc != 0) {
    io.u0.line("**** Error on writing " + failed + ": " + io.plat.reason(rc));
    status = 1;
    return;
  }
  const std::string line = not_drawn_line(plots, d);
  if (!line.empty()) io.u0.line(line);
  if (!f.html) return;
  write_page(io, f.job.nruns > 1 ? study_page(f.job, cm, plots, d) : run_page(f.job, f.last, plots, d), status);
}
