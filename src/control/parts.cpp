// The shares of a split job (see parts.h).
#include "control/parts.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <sstream>

#include "control/joblock.h"
#include "control/jobstart.h"
#include "control/resume.h"
#include "units/memory_sink.h"
#include "units/stop.h"

void part_range(long long nruns, int k, int n, long long& lo, long long& hi) {
  lo = (k - 1) * nruns / n;
  hi = k * nruns / n;
}

std::string part_dir(int k, int n) { return "parts/" + std::to_string(k) + "-of-" + std::to_string(n) + "/"; }

std::string control_digest(Platform& plat) {
  // FNV-1a, 64 bits: it tells files apart, it is no protection against a
  // file made to collide.
  std::uint64_t h = 14695981039346656037ULL;
  int status = 0;
  auto src = plat.open_read("quintrel.cnl", status);
  if (src) {
    std::string line;
    while (src->getline(line)) {
      for (unsigned char c : line + "\n") {
        h ^= c;
        h *= 1099511628211ULL;
      }
    }
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

std::string manifest_text(const Manifest& m) {
  std::string s = "quintrel part " + std::to_string(m.k) + " of " + std::to_string(m.n) + "\n";
  s += "control " + m.control + "\n";
  s += "seed " + std::to_string(m.seed) + "\n";
  s += "runs " + std::to_string(m.first) + " " + std::to_string(m.last) + "\n";
  s += "status " + m.status + "\n";
  s += std::string("console ") + (m.console ? "yes" : "no") + "\n";
  return s;
}

bool read_manifest(const std::string& text, Manifest& m) {
  std::istringstream in(text);
  std::string word, of, console;
  m = Manifest{};
  if (!(in >> word) || word != "quintrel" || !(in >> word) || word != "part") return false;
  if (!(in >> m.k >> of >> m.n) || of != "of") return false;
  if (!(in >> word) || word != "control" || !(in >> m.control)) return false;
  if (!(in >> word) || word != "seed" || !(in >> m.seed)) return false;
  if (!(in >> word) || word != "runs" || !(in >> m.first >> m.last)) return false;
  if (!(in >> word) || word != "status") return false;
  in >> std::ws;
  std::string status;
  if (!std::getline(in, status)) return false;
  m.status = status;
  if (status.rfind("stopped in run ", 0) == 0) {
    const std::string n = status.substr(15);
    auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), m.stopped);
    if (ec != std::errc() || end != n.data() + n.size()) return false;
  } else if (status != "finished" && status != "incomplete") {
    return false;
  }
  if (!(in >> word) || word != "console" || !(in >> console)) return false;
  m.console = console == "yes";
  return true;
}

// --- the part program ------------------------------------------------------

namespace {

void write_manifest(Io& io, const PartState& ps) {
  int status = 0;
  auto sink = io.plat.create(io.outdir + "manifest.txt", status);
  if (!sink)
    stop({&io.u6}, {FreeLine().a("**** Error on opening manifest.txt file ").i(status).a(": " + io.outdir +
                                                                                        "manifest.txt: ").a(
                        io.plat.reason(status))});
  const bool ok = sink->write(manifest_text(ps.m)) && sink->close();
  if (!ok) stop({&io.u0}, {"Error writing file " + io.outdir + "manifest.txt: " + sink->error()});
}

// The part's directory made (parts/ first) and locked.
void make_part_directory(Io& io) {
  int status = io.plat.make_directory("parts");
  if (status == 0) status = io.plat.make_directory(io.outdir);
  if (status != 0)
    stop({&io.u6}, {FreeLine().a("**** Error on making the directory of the part ").i(status).a(": " + io.outdir +
                                                                                            ": ").a(
                        io.plat.reason(status))});
  lock_job_directory(io);
}

// The part's files: those of the job (the CSV files always, as the merge
// summarises the parts from them, and no summary), the report, and what
// its runs write on standard output, kept for the merge too.
void open_part_files(Io& io, const ProgramBlock& part) {
  open_or_stop(io, io.u3, "ARfit.out", "**** Error on opening output file ");
  open_job_files(io, part);
  choose_seed(io, part);
  int status = 0;
  auto console = io.plat.create(io.outdir + "console.txt", status);
  if (!console)
    stop({&io.u6}, {FreeLine().a("**** Error on opening console.txt file ").i(status).a(": " + io.outdir +
                                                                                     "console.txt: ").a(
                        io.plat.reason(status))});
  io.u6.attach(std::make_unique<TeeSink>(io.plat.console(1), std::move(console)), "standard output", true);
}

}  // namespace

void part_program(Io& io, Study& study, PartState& ps, const Options& opt, int threads) {
  open_control(io);
  const ProgramBlock pb = read_program_block(io);
  if (pb.seed_status != 0) needs_seed(io);
  long long lo = 0, hi = 0;
  part_range(pb.nruns, opt.part, opt.parts, lo, hi);
  io.outdir = part_dir(opt.part, opt.parts);
  make_part_directory(io);
  ProgramBlock part = pb;
  part.csv = true;
  part.summary = false;  // the merge summarises the whole job
  int first = static_cast<int>(pb.first + lo);
  // A resume that is refused leaves the part's manifest as it was.
  if (opt.resume) {
    choose_seed(io, part);
    first = resume_job(io, study, part);
  }
  ps.m = Manifest{opt.part, opt.parts, control_digest(io.plat), pb.seed, pb.first + lo, pb.first + hi - 1,
                  "incomplete", 0, false};
  write_manifest(io, ps);
  ps.active = true;
  if (!opt.resume) {
    open_part_files(io, part);
    journal_start(io, study.journal, part, io.seed, first - 1);
  }
  if (hi > lo) run_loop(io, part, first, static_cast<int>(pb.first + hi - 1), threads, study);
  ps.m.status = "finished";
}

void part_stopped(PartState& ps, const Study& study, bool on_console) {
  if (!ps.active || !study.running) return;
  ps.m.status = "stopped in run " + std::to_string(study.current);
  ps.m.stopped = study.current;
  ps.m.console = on_console;
}

void part_end(Io& io, const PartState& ps, int& status) {
  if (!ps.active || (status != 0 && ps.m.stopped == 0)) return;
  try {
    write_manifest(io, ps);
  } catch (const Stop&) {
    status = 1;
  }
}

std::vector<std::string> part_files(const ProgramBlock& pb) {
  std::vector<std::string> names = {"ARfit.out", "console.txt", "Runs.csv", "Lags.csv"};
  if (pb.modes[1] == 'r' && !pb.brief) names.push_back("Sim.log");
  if (pb.modes[1] == 'd') names.push_back("AR.data");
  if (pb.modes[0] != 'n') names.push_back("Forecast.out");
  return names;
}
