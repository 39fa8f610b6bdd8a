// The shares of a split job (see parts.h).
#include "control/parts.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <utility>

#include "control/joblock.h"
#include "control/jobstart.h"
#include "control/jobrun.h"
#include "control/plan.h"
#include "control/resume.h"
#include "control/runspec.h"
#include "units/line_source.h"
#include "units/memory_sink.h"
#include "units/stop.h"

std::string part_dir(int k, int n) { return "parts/" + std::to_string(k) + "-of-" + std::to_string(n) + "/"; }

std::string manifest_text(const Manifest& m) {
  std::string s = "quintrel part " + std::to_string(m.k) + " of " + std::to_string(m.n) + "\n";
  s += "control " + m.control + "\n";
  s += "seed " + std::to_string(m.seed) + "\n";
  s += "runs " + std::to_string(m.first) + " " + std::to_string(m.last) + "\n";
  s += "status " + m.status + "\n";
  s += std::string("console ") + (m.console ? "yes" : "no") + "\n";
  if (m.runs_rows >= 0) s += "rows " + std::to_string(m.runs_rows) + " " + std::to_string(m.lags_rows) + "\n";
  for (const PartFile& f : m.files) s += "file " + f.name + " " + std::to_string(f.bytes) + " " + f.sum + "\n";
  return s;
}

namespace {

// The optional rows line and file lines that end a manifest.
bool read_manifest_files(std::istringstream& in, Manifest& m) {
  std::string word;
  if (!(in >> word)) return true;
  if (word == "rows") {
    if (!(in >> m.runs_rows >> m.lags_rows) || m.runs_rows < 0 || m.lags_rows < 0) return false;
    if (!(in >> word)) return true;
  }
  do {
    PartFile f;
    if (word != "file" || !(in >> f.name >> f.bytes >> f.sum) || f.sum.size() != 16) return false;
    m.files.push_back(f);
  } while (in >> word);
  return in.eof();
}

}  // namespace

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
  return read_manifest_files(in, m);
}

// --- the balanced split ------------------------------------------------------

namespace {

// The terms of run_cost, in tenths of a nanosecond of one x86-64 core,
// fitted to the processor times of runs of n from 50 to 2000, fit lags
// from 4 to 40 and orders 2 to 8 (each within about 20 %).
constexpr long long kRunFixed = 200000;    // reading the settings, the run's records
constexpr long long kPerValue = 140;       // each value drawn and generated
constexpr long long kPerValueLag = 4;      // each of the n values for each fitted lag
constexpr long long kPerLagCubed = 10;     // the fit's solves, fit lag cubed
constexpr long long kPerOrderSquared = 2500;  // the roots of the order's polynomial

// Calls each(runs, cost of each run) for the conditions of the job's runs
// in order, from the control file read again as the check reads it (the
// check has passed: nothing here stops). Nothing is written.
void walk_costs(Platform& plat, const std::function<void(long long, long long)>& each) {
  Io io(plat);
  io.u0.close();  // hints were shown by the job's own reading
  io.u6.close();
  open_control(io);
  const ProgramBlock pb = read_program_block(io);
  RunBlock block;
  skip_runs(io, block, job_settings(pb), pb.first - 1, 1);
  for (long long run = pb.first; run <= pb.last();) {
    RunSpec rs;
    rs.run = static_cast<int>(run);
    rs.condition = next_run(io, block, rs.run);
    rs.nruns = pb.nruns;
    rs.pthresh = pb.pthresh;
    rs.fmode = pb.modes[0];
    rs.omode = pb.modes[1];
    runspec(io, rs, block.condition);
    // The other runs of the condition have the same settings.
    const long long left = std::min((block.index + 1) * block.repeat - block.served, pb.last() - run);
    skip_runs(io, block, job_settings(pb), left, rs.run + 1);
    each(left + 1, run_cost(rs));
    run += left + 1;
  }
}

}  // namespace

long long run_cost(const RunSpec& rs) {
  const long long values = std::max(rs.ndraw(), 0), lags = std::max(rs.fitlag, 0), order = rs.order();
  return kRunFixed + kPerValue * values + kPerValueLag * rs.n * lags + kPerLagCubed * lags * lags * lags +
         kPerOrderSquared * order * order;
}

void part_range(Platform& plat, int k, int n, long long& lo, long long& hi) {
  // Of a job of R runs whose costs add up to T, part j ends after the
  // largest number of runs r whose cost C(r) is at most j·T/n: with equal
  // costs, ⌊j·R/n⌋ runs.
  using Big = __int128;
  Big total = 0;
  walk_costs(plat, [&](long long runs, long long cost) { total += Big(runs) * cost; });
  const Big want_lo = Big(k - 1) * total, want_hi = Big(k) * total;
  lo = hi = -1;
  long long done = 0;
  Big spent = 0;  // C(done)
  walk_costs(plat, [&](long long runs, long long cost) {
    for (auto [want, end] : {std::pair<Big, long long*>{want_lo, &lo}, {want_hi, &hi}}) {
      if (*end >= 0 || (spent + Big(runs) * cost) * n <= want) continue;
      *end = done + static_cast<long long>((want - spent * n) / (Big(cost) * n));
    }
    done += runs;
    spent += Big(runs) * cost;
  });
  if (lo < 0) lo = done;
  if (hi < 0) hi = done;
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

// What else the part's directory is, whatever links lead there: the job's
// directory, parts/ itself or another part's (of any split), or "". A part
// written there would replace the job's outputs or another part's files.
std::string part_directory_is(Io& io) {
  using Identity = std::pair<std::uint64_t, std::uint64_t>;  // device, inode
  Identity home, other;
  if (io.plat.identity(io.outdir, home.first, home.second) != 0) return "";  // the lock tells what is wrong
  const std::string self = io.outdir.substr(6, io.outdir.size() - 7);  // "K-of-N"
  std::vector<std::pair<std::string, std::string>> others = {{".", "the job's directory"}, {"parts", "parts/ itself"}};
  for (const std::string& name : io.plat.list_dir("parts"))
    if (name != self && name.find("-of-") != std::string::npos) others.push_back({"parts/" + name, "parts/" + name});
  for (const auto& [name, what] : others)
    if (io.plat.identity(name, other.first, other.second) == 0 && other == home) return what;
  return "";
}

// The part's directory made (parts/ first), checked to be its own, and
// locked.
void make_part_directory(Io& io) {
  int status = io.plat.make_directory("parts");
  if (status == 0) status = io.plat.make_directory(io.outdir);
  if (status != 0)
    stop({&io.u6}, {FreeLine().a("**** Error on making the directory of the part ").i(status).a(": " + io.outdir +
                                                                                            ": ").a(
                        io.plat.reason(status))});
  const std::string dir = io.outdir.substr(0, io.outdir.size() - 1);
  const std::string is = part_directory_is(io);
  if (!is.empty())
    stop({&io.u6}, {FreeLine().a("**** The part's directory " + dir + " is " + is +
                                 " (a link leads there): remove the link, then make the part again")});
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

// The size, checksum and rows of a file of the part, read back once
// closed; a file that cannot be read stops.
PartFile sum_file(Io& io, const std::string& name, long long& rows) {
  int status = 0;
  RawLines lines(io.plat.open_raw(io.outdir + name, status));
  std::string line;
  rows = -1;  // the header is no row
  while (lines.next(line)) ++rows;
  if (lines.failed())
    stop({&io.u0}, {"The part cannot read back " + io.outdir + name + " for its manifest: " +
                    (status != 0 ? io.plat.reason(status) : std::string("read error"))});
  return PartFile{name, lines.sum().bytes(), lines.sum().hex()};
}

void sum_part_files(Io& io, PartState& ps) {
  ps.m.files.clear();
  for (const std::string& name : ps.files) {
    long long rows = 0;
    ps.m.files.push_back(sum_file(io, name, rows));
    if (name == "Runs.csv") ps.m.runs_rows = rows;
    if (name == "Lags.csv") ps.m.lags_rows = rows;
  }
}

}  // namespace

void part_program(Io& io, Study& study, PartState& ps, const Options& opt, int threads) {
  open_control(io);
  const ProgramBlock pb = read_program_block(io);
  if (pb.seed_status != 0) needs_seed(io);
  long long lo = 0, hi = 0;
  part_range(io.plat, opt.part, opt.parts, lo, hi);
  io.outdir = part_dir(opt.part, opt.parts);
  // A resume of a part never made is refused before a directory is made.
  if (opt.resume && !io.plat.exists(io.outdir)) resume_job(io, study, pb);
  make_part_directory(io);
  ProgramBlock part = pb;
  part.csv = true;
  part.summary = false;  // the merge summarises the whole job
  ps.files = part_files(part);
  int first = static_cast<int>(pb.first + lo);
  // A resume that is refused leaves the part's manifest as it was.
  if (opt.resume) {
    choose_seed(io, part);
    first = resume_job(io, study, part);
  }
  ps.m = Manifest{opt.part, opt.parts, control_digest(io.plat), pb.seed, pb.first + lo, pb.first + hi - 1,
                  "incomplete", 0, false, -1, -1, {}};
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

void part_end(Io& io, PartState& ps, int& status) {
  if (!ps.active || (status != 0 && ps.m.stopped == 0)) return;
  try {
    sum_part_files(io, ps);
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
