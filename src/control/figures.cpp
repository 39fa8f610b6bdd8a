// The job's plots and report page (see figures.h).
#include "control/figures.h"

#include <cerrno>
#include <initializer_list>
#include <memory>

#include "study/measures.h"
#include "study/tables.h"
#include "units/stop.h"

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

// Removes `name` (a link is removed, never what it points to); a name that
// cannot be removed stops the job with the system's reason.
void remove_or_stop(Io& io, const std::string& name) {
  if (int rc = io.plat.remove(name); rc != 0)
    stop({&io.u6}, {FreeLine().a("**** Error on removing " + name + ": ").a(io.plat.reason(rc))});
}

// True for the files a job writes in Plots/ (or, with the tails
// {".tex", ".md"}, in Tables/).
bool plot_file(const std::string& name, std::initializer_list<const char*> tails = {".gp", ".dat", ".svg"}) {
  for (const char* tail : tails) {
    const std::string t = tail;
    if (name.size() > t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0) return true;
  }
  return false;
}

// Removes each plot's SVG before gnuplot runs, so that gnuplot makes a new
// file (never writes through a link or an earlier file of that name) and
// an earlier drawing is never taken for this one's. False, with the
// refusal reported, when one cannot be removed.
bool clear_svgs(Io& io, const std::vector<Plot>& plots, int& status) {
  for (const Plot& p : plots) {
    const std::string name = "Plots/" + p.name + ".svg";
    if (int rc = io.plat.remove(name); rc != 0) {
      io.u0.line("**** Error on writing " + name + ": " + io.plat.reason(rc));
      status = 1;
      return false;
    }
  }
  return true;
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

void figures_clear(Io& io, const Figures& f) {
  // Earlier tables would stand beside this job's outputs as if they were its.
  if (f.tables)
    for (const std::string& name : io.plat.list_dir("Tables"))
      if (plot_file(name, {".tex", ".md"})) remove_or_stop(io, "Tables/" + name);
  if (!f.plots) return;
  // An earlier page shows the earlier plots: it goes with them.
  remove_or_stop(io, "Report.html");
  for (const std::string& name : io.plat.list_dir("Plots"))
    if (plot_file(name)) remove_or_stop(io, "Plots/" + name);
}

void figures_add(Figures& f, const Summary& sum, const RunRecord& r) {
  if (!f.plots) return;
  if (f.job.nruns == 1) {
    f.last = r;
    return;
  }
  plots_add(f.study, sum, r);
}

void figures_add_method(Figures& f, const Summary& sum, const RunRecord& r) {
  if (f.plots && f.job.nruns > 1) plots_add_estimates(f.study, sum, r);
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
  if (!clear_svgs(io, plots, status)) return;
  if (int rc = draw_plots(io.plat, plots, d, failed); rc != 0) {
    io.u0.line("**** Error on writing " + failed + ": " + io.plat.reason(rc));
    status = 1;
    return;
  }
  // An interrupt while gnuplot drew: no page, and the driver reports it.
  if (io.plat.interrupted() != 0) return;
  const std::string line = not_drawn_line(plots, d);
  if (!line.empty()) io.u0.line(line);
  if (!f.html) return;
  write_page(io, f.job.nruns > 1 ? study_page(f.job, cm, plots, d) : run_page(f.job, f.last, plots, d), status);
}
