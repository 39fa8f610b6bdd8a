// The program driver (see quintrel.h): open the control file and the
// report, read the program block, open the job's files, run the runs,
// write the closing block.
#include "control/quintrel.h"

#include <algorithm>
#include <climits>
#include <complex>
#include <cstdio>
#include <memory>
#include <vector>
#include <exception>
#include <new>
#include <string>

#include "control/head.h"
#include "control/jobrun.h"
#include "control/joblock.h"
#include "control/runout.h"
#include "control/parts.h"
#include "control/program.h"
#include "control/version.h"
#include "study/csv.h"
#include "study/csvread.h"
#include "synthesis/polycof.h"
#include "units/memory_sink.h"
#include "reports/rules.h"
#include "study/summary.h"
#include "units/io.h"
#include "units/stop.h"

namespace {

// A seed taken from the clock is cut below 10^18 so that it can always be
// given back as a seed setting of at most kSeedDigits digits.
constexpr std::uint64_t kSeedModulus = 1000000000000000000ULL;

void open_control(Io& io) {
  if (!io.plat.exists("quintrel.cnl"))
    stop({&io.u6}, {FreeLine().a("Quintrel.cnl file does not exist in the working directory")});
  int status = 0;
  io.cnl = io.plat.open_read("quintrel.cnl", status);
  if (!io.cnl)
    stop({&io.u6}, {FreeLine().a("**** Error on opening control file 1 ").i(status).a(": quintrel.cnl: ").a(
                        io.plat.reason(status))});
}

void open_control_and_report(Io& io) {
  open_control(io);
  // One job per directory: the lock is taken before any output is created.
  lock_job_directory(io);
  open_or_stop(io, io.u3, "ARfit.out", "**** Error on opening output file ");
}

void open_job_files(Io& io, const ProgramBlock& pb) {
  // The summary files are created with the other outputs, first, so that no
  // earlier job's summary stands beside this job's files, whatever ends it.
  if (pb.summary) {
    open_or_stop(io, io.u10, "Summary.out", "**** Error on opening Summary.out file ");
    open_or_stop(io, io.u11, "Summary.csv", "**** Error on opening Summary.csv file ");
  }
  if (pb.modes[0] != 'n') open_or_stop(io, io.u4, "Forecast.out", "**** Error on opening Forecast.out file ");
  // A brief job writes no Sim.log: its runs' tables are in the CSV files.
  if (pb.modes[1] == 'r' && !pb.brief) open_or_stop(io, io.u7, "Sim.log", "**** Error on opening Sim.log file ");
  if (pb.modes[1] == 'd') open_or_stop(io, io.u2, "AR.data", "**** Error on opening file ar.data ");
  if (pb.csv) {
    open_or_stop(io, io.u8, "Runs.csv", "**** Error on opening Runs.csv file ");
    open_or_stop(io, io.u9, "Lags.csv", "**** Error on opening Lags.csv file ");
    io.u8.line(runs_header(pb.methods));
    io.u9.line(lags_header(pb.methods));
  }
}

// The job's seed: the setting, or the clock's when there is none.
void choose_seed(Io& io, const ProgramBlock& pb) {
  if (pb.seed_status == 0) {
    io.seed = pb.seed;
  } else if (pb.seed_status == 1) {
    io.seed = io.plat.clock_seed() % kSeedModulus;
  } else {
    stop({&io.u3, &io.u6},
         {FreeLine().a("The value of seed= must be a non-negative integer of up to 18 digits followed by a blank")});
  }
  if (pb.nruns >= 1) io.u6.free().a("Random seed =").i(static_cast<long long>(io.seed));
}

// What the plots and the page state about the job.
void start_figures(Study& study, const ProgramBlock& pb, std::uint64_t seed) {
  study.fig.plots = pb.plots;
  study.fig.html = pb.html;
  study.fig.job = PageJob{pb.nruns, pb.pthresh, seed, pb.first};
}

// The job's outputs created, its seed chosen and shown, and what the
// summary and the plots state about it.
void start_job(Io& io, Study& study, const ProgramBlock& pb) {
  study.summary = pb.summary;
  study.job.nruns = pb.nruns;
  open_job_files(io, pb);
  choose_seed(io, pb);
  study.job.seed = io.seed;
  start_figures(study, pb, io.seed);
}

void program(Io& io, Study& study, int workers) {
  open_control_and_report(io);
  const float start = static_cast<float>(io.plat.cpu_seconds());
  const ProgramBlock pb = read_program_block(io);
  start_job(io, study, pb);
  run_loop(io, pb, pb.first, pb.last(), workers, study);
  float elapsed = 0;
  head(io, kVersionMonth, kVersionDay, kVersionYear, start, elapsed, io.u3);
}

// --- the parts of a split job ------------------------------------------------

// Characters read from a part's file at a time.
constexpr std::size_t kPiece = 1 << 16;

// A part's manifest, kept by the driver so that the part's end can be told
// in it whatever ends the part.
struct PartState {
  bool active = false;
  Manifest m;
};

void write_manifest(Io& io, const PartState& ps) {
  int status = 0;
  auto sink = io.plat.create(io.outdir + "manifest.txt", status);
  if (!sink) stop({&io.u6}, {FreeLine().a("**** Error on opening manifest.txt file ").i(status).a(": " + io.outdir +
                                                                                         "manifest.txt: ").a(io.plat.reason(status))});
  const bool ok = sink->write(manifest_text(ps.m)) && sink->close();
  if (!ok) stop({&io.u0}, {"Error writing file " + io.outdir + "manifest.txt: " + sink->error()});
}

[[noreturn]] void needs_seed(Io& io) {
  stop({&io.u6}, {FreeLine().a("The parts of a split job need seed= in the program block: parts made apart must "
                               "share one seed")});
}

void part_program(Io& io, Study& study, PartState& ps, const Options& opt, int workers) {
  open_control(io);
  const ProgramBlock pb = read_program_block(io);
  if (pb.seed_status != 0) needs_seed(io);
  long long lo = 0, hi = 0;
  part_range(pb.nruns, opt.part, opt.parts, lo, hi);
  io.outdir = part_dir(opt.part, opt.parts);
  int status = io.plat.make_directory("parts");
  if (status == 0) status = io.plat.make_directory(io.outdir);
  if (status != 0)
    stop({&io.u6}, {FreeLine().a("**** Error on making the directory of the part ").i(status).a(": " + io.outdir + ": ").a(
                        io.plat.reason(status))});
  lock_job_directory(io);
  ps.m = Manifest{opt.part, opt.parts, control_digest(io.plat), pb.seed, pb.first + lo, pb.first + hi - 1,
                  "incomplete", 0, false};
  write_manifest(io, ps);
  ps.active = true;
  // The merge summarises the parts from their study files.
  ProgramBlock part = pb;
  part.csv = true;
  part.summary = false;  // the merge summarises the whole job
  open_or_stop(io, io.u3, "ARfit.out", "**** Error on opening output file ");
  open_job_files(io, part);
  choose_seed(io, pb);
  // What the runs write on standard output is kept for the merge too.
  auto console = io.plat.create(io.outdir + "console.txt", status);
  if (!console)
    stop({&io.u6}, {FreeLine().a("**** Error on opening console.txt file ").i(status).a(": " + io.outdir +
                                                                                  "console.txt: ").a(io.plat.reason(status))});
  io.u6.attach(std::make_unique<TeeSink>(io.plat.console(1), std::move(console)), "standard output", true);
  if (hi > lo) run_loop(io, part, static_cast<int>(pb.first + lo), static_cast<int>(pb.first + hi - 1), workers, study);
  ps.m.status = "finished";
}

// The files every part of the job writes (see open_job_files): the merge
// needs each of them.
std::vector<std::string> part_files(const ProgramBlock& pb) {
  std::vector<std::string> names = {"ARfit.out", "console.txt", "Runs.csv", "Lags.csv"};
  if (pb.modes[1] == 'r' && !pb.brief) names.push_back("Sim.log");
  if (pb.modes[1] == 'd') names.push_back("AR.data");
  if (pb.modes[0] != 'n') names.push_back("Forecast.out");
  return names;
}

// The manifest of part k of n, or why it cannot be used.
std::string check_part(Io& io, const ProgramBlock& pb, const std::string& digest, int k, int n, Manifest& m) {
  int status = 0;
  auto src = io.plat.open_raw(part_dir(k, n) + "manifest.txt", status);
  if (!src) return "is missing";
  std::string text;
  while (text.size() < kPiece && src->read(text, kPiece)) {
  }
  if (!read_manifest(text, m) || m.k != k || m.n != n) return "has no readable manifest";
  if (m.control != digest) return "was made from another control file";
  if (m.seed != pb.seed) return "was made with another seed";
  long long lo = 0, hi = 0;
  part_range(pb.nruns, k, n, lo, hi);
  if (m.first != pb.first + lo || m.last != pb.first + hi - 1) return "holds other runs than its share";
  if (m.status == "incomplete") return "is incomplete";
  if (m.stopped != 0 && (m.stopped < m.first || m.stopped > m.last)) return "has no readable manifest";
  for (const std::string& name : part_files(pb))
    if (!io.plat.exists(part_dir(k, n) + name)) return "lacks its " + name;
  return "";
}

// The number of parts the parts directory holds, or 0 with the reason.
int parts_count(Io& io, std::string& why) {
  std::vector<int> ns;
  for (const std::string& name : io.plat.list_dir("parts")) {
    int k = 0, n = 0;
    char tail = 0;
    if (std::sscanf(name.c_str(), "%d-of-%d%c", &k, &n, &tail) == 2 && k >= 1 && n >= k &&
        name == std::to_string(k) + "-of-" + std::to_string(n) &&
        std::find(ns.begin(), ns.end(), n) == ns.end())
      ns.push_back(n);
  }
  if (ns.empty()) why = "No parts in parts/: make them with quintrel --part K/N";
  if (ns.size() > 1) {
    why = "parts/ holds the parts of more than one split (";
    for (size_t j = 0; j < ns.size(); ++j) why += (j ? ", " : "") + std::to_string(ns[j]) + " parts";
    why += "): remove those not wanted";
  }
  return ns.size() == 1 ? ns.front() : 0;
}

// A part's file that went missing or could not be read while the merge
// wrote: the merge stops rather than leave its runs out.
[[noreturn]] void unreadable(Io& io, const std::string& name) {
  stop({&io.u0}, {"The merge cannot read " + name + ": make its part again and merge again"});
}

// Streams the lines of a part's file; the last line may lack its newline.
struct Lines {
  std::unique_ptr<RawSource> src;
  std::string name;
  Io* io = nullptr;
  std::string buf;
  std::size_t at = 0;
  bool next(std::string& line) {
    for (;;) {
      const std::size_t nl = buf.find('\n', at);
      if (nl != std::string::npos) {
        line.assign(buf, at, nl - at);
        at = nl + 1;
        return true;
      }
      buf.erase(0, at);
      at = 0;
      if (!src || !src->read(buf, kPiece)) {
        if (!src || src->failed()) unreadable(*io, name);
        if (buf.empty()) return false;
        line = std::move(buf);
        buf.clear();
        return true;
      }
    }
  }
};

Lines part_lines(Io& io, const std::string& name) {
  int status = 0;
  return Lines{io.plat.open_raw(name, status), name, &io, {}, 0};
}

// Appends a part's file to a unit as it is, when the job writes that file.
void append_file(Io& io, const std::string& name, Unit& u) {
  if (!u.is_open()) return;
  int status = 0;
  auto src = io.plat.open_raw(name, status);
  if (!src) unreadable(io, name);
  std::string piece;
  while (src->read(piece, kPiece)) {
    u.put(piece);
    piece.clear();
  }
  if (src->failed()) unreadable(io, name);
}

// The true coefficients of a run, laid out again from its settings (the
// study files hold only those of the lags kept).
void lay_truth(RunRecord& r) {
  const int m = std::max(r.p, r.q);
  std::vector<double> mag(m), freq(m);
  std::vector<std::complex<double>> root(m);
  std::vector<float> a(m + 1);
  Unit quiet;
  layout(m, r.rmag, r.rfreq, mag, freq, root, a, quiet);
  r.truth.assign(a.begin(), a.begin() + m);
}

// A part's runs into the job's study files and the summary.
void merge_records(Io& io, const ProgramBlock& pb, Study& study, const std::string& dir) {
  Lines runs = part_lines(io, dir + "Runs.csv"), lags = part_lines(io, dir + "Lags.csv");
  std::string line, lag;
  runs.next(line);  // the header
  lags.next(lag);
  RunRecord r, last;
  bool have_last = false;
  while (runs.next(line)) {
    if (!read_runs_row(line, r)) stop({&io.u0}, {"The merge cannot read a row of " + dir + "Runs.csv"});
    if (pb.csv) io.u8.put(line + "\n");
    for (int j = 0; j < r.count; ++j) {
      int run = 0;
      LagRecord l;
      std::string method;
      if (!lags.next(lag) || !read_lags_row(lag, run, l, &method) || run != r.run || method != r.method)
        stop({&io.u0}, {"The merge cannot read the lags of run " + std::to_string(r.run) + " in " + dir + "Lags.csv"});
      if (pb.csv) io.u9.put(lag + "\n");
      r.lags.push_back(l);
    }
    if (have_last && last.p == r.p && last.q == r.q && last.rmag == r.rmag && last.rfreq == r.rfreq) {
      r.truth = last.truth;
    } else {
      lay_truth(r);
    }
    tally_run(pb, study, r);
    last = r;
    have_last = true;
  }
}

void merge_program(Io& io, Study& study) {
  open_control(io);
  lock_job_directory(io);
  const float start = static_cast<float>(io.plat.cpu_seconds());
  const ProgramBlock pb = read_program_block(io);
  if (pb.seed_status != 0) needs_seed(io);
  std::string why;
  const int n = parts_count(io, why);
  if (n == 0) stop({&io.u6}, {FreeLine().a(why)});
  // Every part is looked at before anything is written: the parts to make
  // again are named together, and the job's files stay as they were.
  const std::string digest = control_digest(io.plat);
  std::vector<Manifest> parts;
  std::vector<std::string> problems;
  for (int k = 1; k <= n; ++k) {
    Manifest m;
    const std::string bad = check_part(io, pb, digest, k, n, m);
    if (!bad.empty()) {
      problems.push_back(FreeLine().a("Part " + std::to_string(k) + " of " + std::to_string(n) + " " + bad +
                                      ": make it again with quintrel --part " + std::to_string(k) + "/" +
                                      std::to_string(n)));
      continue;
    }
    parts.push_back(m);
    // The unsplit job ends where a part stopped: the later parts do not count.
    if (m.stopped != 0) break;
  }
  if (!problems.empty()) {
    problems.push_back(FreeLine().a("Nothing was merged"));
    stop({&io.u6}, problems);
  }
  open_or_stop(io, io.u3, "ARfit.out", "**** Error on opening output file ");
  start_job(io, study, pb);
  for (const Manifest& m : parts) {
    const std::string dir = part_dir(m.k, m.n);
    append_file(io, dir + "ARfit.out", io.u3);
    append_file(io, dir + "Sim.log", io.u7);
    append_file(io, dir + "AR.data", io.u2);
    append_file(io, dir + "Forecast.out", io.u4);
    merge_records(io, pb, study, dir);
    append_file(io, dir + "console.txt", io.u6);
    flush_run(io);
    if (m.stopped != 0) {
      study.running = true;
      study.current = m.stopped;
      Stop st;
      st.on_console = m.console;
      throw st;
    }
  }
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

}  // namespace

int quintrel(Platform& plat, const Options& opt) {
  Io io(plat);
  Study study;
  PartState part;
  int status = 0;
  const int workers = opt.jobs == 0 ? plat.cores() : opt.jobs;
  plat.catch_interrupts();
  try {
    switch (opt.mode) {
      case Options::Mode::kPart: part_program(io, study, part, opt, workers); break;
      case Options::Mode::kMerge: merge_program(io, study); break;
      default: program(io, study, workers); break;
    }
  } catch (const Stop& s) {
    status = 1;
    if (part.active && study.running) {
      part.m.status = "stopped in run " + std::to_string(study.current);
      part.m.stopped = study.current;
      part.m.console = s.on_console;
    }
    // A stop whose records went to the report only leaves the console
    // silent: say where the message is.
    if (!s.on_console) stopped_line(io, study);
  } catch (const std::bad_alloc&) {
    status = 1;
    io.u0.line("Unable to allocate work space: out of memory");
  } catch (const std::exception& e) {
    status = 1;
    io.u0.line(std::string("Internal error: ") + e.what());
  }
  progress_end(plat, study.progress);
  // An interrupted job ends with 128 + the signal number, as a shell
  // reports a process ended by that signal.
  if (status == 0 && study.signal != 0) status = 128 + study.signal;
  finish_summary(io, study, status == 1);
  if (status == 0) finish_figures(io, study, status);
  if (!close_all(io)) status = 1;
  // A part tells its end last, once its files are whole: a part whose
  // manifest says finished or stopped can be merged.
  if (part.active && (status == 0 || part.m.stopped != 0)) {
    try {
      write_manifest(io, part);
    } catch (const Stop&) {
      status = 1;
    }
  }
  io.u0.line("Program Completed");
  io.u0.line("Press Enter to Continue.");
  if (plat.interactive()) plat.wait_for_line();
  return status;
}
