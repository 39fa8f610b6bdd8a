// The merge of a split job's parts (see merge.h).
#include "control/merge.h"

#include <algorithm>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

#include "control/head.h"
#include "control/joblock.h"
#include "control/jobstart.h"
#include "control/parts.h"
#include "control/version.h"
#include "study/csvread.h"
#include "synthesis/polycof.h"
#include "units/line_source.h"
#include "units/stop.h"

namespace {

// Characters read from a part's file at a time.
constexpr std::size_t kPiece = 1 << 16;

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

// The manifests of the parts to merge, in order, up to the first part that
// stopped (the unsplit job ends there: the later parts do not count). Every
// part is looked at first, so that the parts to make again are named
// together and the job's files stay as they were.
std::vector<Manifest> usable_parts(Io& io, const ProgramBlock& pb) {
  std::string why;
  const int n = parts_count(io, why);
  if (n == 0) stop({&io.u6}, {FreeLine().a(why)});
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
    if (m.stopped != 0) break;
  }
  if (!problems.empty()) {
    problems.push_back(FreeLine().a("Nothing was merged"));
    stop({&io.u6}, problems);
  }
  return parts;
}

// A part's file that went missing or could not be read while the merge
// wrote: the merge stops rather than leave its runs out.
[[noreturn]] void unreadable(Io& io, const std::string& name) {
  stop({&io.u0}, {"The merge cannot read " + name + ": make its part again and merge again"});
}

// The lines of a part's file; a failure to read stops the merge.
struct PartLines {
  RawLines lines;
  std::string name;
  Io& io;
  bool next(std::string& line) {
    if (lines.next(line)) return true;
    if (lines.failed()) unreadable(io, name);
    return false;
  }
};

PartLines part_lines(Io& io, const std::string& name) {
  int status = 0;
  return PartLines{RawLines(io.plat.open_raw(name, status)), name, io};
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

// The Lags.csv rows of run r (r.count of them) into r.lags, each copied to
// the job's Lags.csv when it writes one.
void merge_lags(Io& io, const ProgramBlock& pb, PartLines& lags, RunRecord& r) {
  std::string lag;
  for (int j = 0; j < r.count; ++j) {
    int run = 0;
    LagRecord l;
    if (!lags.next(lag) || !read_lags_row(lag, run, l) || run != r.run)
      stop({&io.u0}, {"The merge cannot read the lags of run " + std::to_string(r.run) + " in " + lags.name});
    if (pb.csv) io.u9.put(lag + "\n");
    r.lags.push_back(l);
  }
}

// A part's runs into the job's study files and the summary.
void merge_records(Io& io, const ProgramBlock& pb, Study& study, const std::string& dir) {
  PartLines runs = part_lines(io, dir + "Runs.csv"), lags = part_lines(io, dir + "Lags.csv");
  std::string line;
  runs.next(line);  // the headers
  lags.next(line);
  RunRecord r, last;
  bool have_last = false;
  while (runs.next(line)) {
    if (!read_runs_row(line, r)) stop({&io.u0}, {"The merge cannot read a row of " + dir + "Runs.csv"});
    if (pb.csv) io.u8.put(line + "\n");
    merge_lags(io, pb, lags, r);
    // Runs of one condition share their true coefficients.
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

// One part's files appended to the job's; a part that stopped ends the job
// there, with the stop's message where the unsplit job showed it.
void merge_part(Io& io, const ProgramBlock& pb, Study& study, const Manifest& m) {
  const std::string dir = part_dir(m.k, m.n);
  append_file(io, dir + "ARfit.out", io.u3);
  append_file(io, dir + "Sim.log", io.u7);
  append_file(io, dir + "AR.data", io.u2);
  append_file(io, dir + "Forecast.out", io.u4);
  merge_records(io, pb, study, dir);
  append_file(io, dir + "console.txt", io.u6);
  flush_run(io);
  if (m.stopped == 0) return;
  study.running = true;
  study.current = m.stopped;
  Stop st;
  st.on_console = m.console;
  throw st;
}

}  // namespace

void merge_program(Io& io, Study& study) {
  open_control(io);
  lock_job_directory(io);
  const float start = static_cast<float>(io.plat.cpu_seconds());
  const ProgramBlock pb = read_program_block(io);
  if (pb.seed_status != 0) needs_seed(io);
  const std::vector<Manifest> parts = usable_parts(io, pb);
  open_or_stop(io, io.u3, "ARfit.out", "**** Error on opening output file ");
  start_job(io, study, pb);
  for (const Manifest& m : parts) merge_part(io, pb, study, m);
  float elapsed = 0;
  head(io, kVersionMonth, kVersionDay, kVersionYear, start, elapsed, io.u3);
}
