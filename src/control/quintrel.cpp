// The program driver (see quintrel.h): open the control file and the
// report, read the program block, open the job's files, run the runs,
// write the closing block; a part of a split job (parts.h) and the merge
// of the parts (merge.h) start and end here too.
#include "control/quintrel.h"

#include <exception>
#include <new>
#include <string>

#include "control/conditions.h"
#include "control/figures.h"
#include "control/head.h"
#include "control/joblock.h"
#include "control/jobrun.h"
#include "control/jobstart.h"
#include "control/merge.h"
#include "control/parts.h"
#include "control/program.h"
#include "control/resume.h"
#include "control/version.h"
#include "study/summary.h"
#include "units/io.h"
#include "units/stop.h"

namespace {

void open_control_and_report(Io& io) {
  open_control(io);
  // One job per directory: the lock is taken before any output is created.
  lock_job_directory(io);
  open_or_stop(io, io.u3, "ARfit.out", "**** Error on opening output file ");
}

void program(Io& io, Study& study, int threads) {
  open_control_and_report(io);
  const float start = static_cast<float>(io.plat.cpu_seconds());
  const ProgramBlock pb = read_program_block(io);
  if (tallied(pb)) condition_limit(io, pb, count_conditions(io.plat, pb));
  start_job(io, study, pb);
  journal_start(io, study.journal, pb, io.seed, pb.first - 1);
  run_loop(io, pb, pb.first, pb.last(), threads, study);
  float elapsed = 0;
  head(io, kVersionMonth, kVersionDay, kVersionYear, start, elapsed, io.u3);
}

// quintrel --resume: the job of the directory goes on after its last
// complete run (see resume.h).
void resume_program(Io& io, Study& study, int threads) {
  open_control(io);
  lock_job_directory(io);
  const float start = static_cast<float>(io.plat.cpu_seconds());
  const ProgramBlock pb = read_program_block(io);
  if (tallied(pb)) condition_limit(io, pb, count_conditions(io.plat, pb));
  study.summary = pb.summary;
  study.job.nruns = pb.nruns;
  start_figures(study, pb, 0);
  const int next = resume_job(io, study, pb);
  study.job.seed = study.fig.job.seed = io.seed;
  figures_clear(io, study.fig);
  if (pb.summary) {
    open_or_stop(io, io.u10, "Summary.out", "**** Error on opening Summary.out file ");
    open_or_stop(io, io.u11, "Summary.csv", "**** Error on opening Summary.csv file ");
  }
  io.u6.free().a("Random seed =").i(static_cast<long long>(io.seed));
  run_loop(io, pb, next, pb.last(), threads, study);
  float elapsed = 0;
  head(io, kVersionMonth, kVersionDay, kVersionYear, start, elapsed, io.u3);
}

// Writes Summary.out and Summary.csv when the job asked for them and
// created them (with its other outputs): after the last run, or marked
// partial after an error stop (with the run in progress, or before the
// first run) or an interrupt.
void finish_summary(Io& io, Study& study, bool stopped) {
  if (!study.summary || !io.u10.is_open()) return;
  if (stopped) {
    study.job.stopped = study.running ? study.current : 0;
    study.job.stopped_early = !study.running;
  }
  study.job.interrupted_after = study.interrupted_after;
  summary_write(study.sum, study.job, io.u10);
  summary_csv(study.sum, io.u11);
}

// Draws the plots and writes the page when the job asked for them, after a
// normal end only.
void finish_figures(Io& io, Study& study, int& status) {
  try {
    figures_write(io, study.fig, study.sum, status);
  } catch (const std::bad_alloc&) {
    status = 1;
    io.u0.line("Unable to allocate work space: out of memory");
  }
}

// Whatever ended the program, every file keeps what was written to it; a
// refused write not yet reported is reported now. Returns false then.
bool close_all(Io& io) {
  bool ok = true;
  for (Unit* u : io.files()) {
    u->close();
    std::string refusal = u->take_refusal();
    if (refusal.empty()) continue;
    io.u0.line(refusal);
    ok = false;
  }
  return ok;
}

// " Stopped in run N: see ARfit.out", or " Stopped: see ARfit.out" before
// the first run.
void stopped_line(Io& io, const Study& study) {
  Free f = io.u0.free();
  f.a("Stopped");
  if (study.running) f.a(" in run").i(study.current);
  f.a(": see ARfit.out");
}

// Runs the mode the options ask for; returns the exit status of its end
// (0, or 1 after a stop or a failure).
int run_mode(Io& io, Study& study, PartState& part, MergeState& merge, const Options& opt) {
  const int threads = job_threads(io.plat, opt);
  try {
    switch (opt.mode) {
      case Options::Mode::kPart: part_program(io, study, part, opt, threads); break;
      case Options::Mode::kMerge: merge_program(io, study, merge); break;
      case Options::Mode::kResume:
        if (opt.part != 0) {
          part_program(io, study, part, opt, threads);
        } else {
          resume_program(io, study, threads);
        }
        break;
      default: program(io, study, threads); break;
    }
  } catch (const Stop& s) {
    part_stopped(part, study, s.on_console);
    // A stop whose records went to the report only leaves the console
    // silent: say where the message is.
    if (!s.on_console) stopped_line(io, study);
    return 1;
  } catch (const std::bad_alloc&) {
    io.u0.line("Unable to allocate work space: out of memory");
    return 1;
  } catch (const std::exception& e) {
    io.u0.line(std::string("Internal error: ") + e.what());
    return 1;
  }
  return 0;
}

}  // namespace

int quintrel(Platform& plat, const Options& opt) {
  Io io(plat);
  Study study;
  PartState part;
  MergeState merge;
  plat.catch_interrupts();
  int status = run_mode(io, study, part, merge, opt);
  progress_end(plat, study.progress);
  // An interrupted job ends with 128 + the signal number, as a shell
  // reports a process ended by that signal.
  if (status == 0 && study.signal != 0) status = 128 + study.signal;
  finish_summary(io, study, status == 1);
  if (status == 0) finish_figures(io, study, status);
  // An interrupt while gnuplot drew ended the drawing.
  if (status == 0 && study.fig.plots && plat.interrupted() != 0) {
    io.u0.free().a("Interrupted");
    status = 128 + plat.interrupted();
  }
  const bool closed = close_all(io);
  if (!closed) status = 1;
  // An interrupted job keeps what --resume needs (also one interrupted
  // while gnuplot drew: every run is complete, the resume draws again); any
  // other end has no use for it.
  journal_end(io, study.journal, study.signal != 0 || status > 128);
  // A part tells its end last, once its files are whole; a merge puts its
  // outputs in place only then.
  part_end(io, part, status);
  merge_end(io, merge, closed, status);
  io.u0.line("Program Completed");
  io.u0.line("Press Enter to Continue.");
  if (plat.interactive()) plat.wait_for_line();
  return status;
}
