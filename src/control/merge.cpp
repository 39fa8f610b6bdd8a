// The merge of a split job's parts (see merge.h).
#include "control/merge.h"

#include <algorithm>
#include <complex>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "control/head.h"
#include "control/joblock.h"
#include "control/jobstart.h"
#include "control/parts.h"
#include "control/resume.h"
#include "control/version.h"
#include "study/csv.h"
#include "study/csvread.h"
#include "units/line_source.h"
#include "units/stop.h"

namespace {

// Bytes read from a part's file at a time.
constexpr std::size_t kPiece = 1 << 16;

using Identity = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

std::string part_words(int k, int n) { return "part " + std::to_string(k) + " of " + std::to_string(n); }

// " Part 2 of 4 <why>: make it again with quintrel --part 2/4"
std::string remake_line(int k, int n, const std::string& why) {
  return FreeLine().a("Part " + std::to_string(k) + " of " + std::to_string(n) + " " + why +
                      ": make it again with quintrel --part " + std::to_string(k) + "/" + std::to_string(n));
}

// An incomplete part whose journal is there (an interrupt or a kill ended
// it) keeps its finished runs: " Part 3 of 4 was interrupted: go on with it
// with quintrel --resume --part 3/4".
bool resumable(Io& io, int k, int n) { return io.plat.exists(part_dir(k, n) + kJournalFile); }

std::string resume_line(int k, int n) {
  const std::string kn = std::to_string(k) + "/" + std::to_string(n);
  return FreeLine().a("Part " + std::to_string(k) + " of " + std::to_string(n) +
                      " was interrupted: go on with it with quintrel --resume --part " + kn);
}

// --- what the manifests say -------------------------------------------------

// The text of part k's manifest, or why there is none.
std::string manifest_of(Io& io, int k, int n, std::string& text) {
  int status = 0;
  auto src = io.plat.open_raw(part_dir(k, n) + "manifest.txt", status);
  if (!src) return io.plat.exists(part_dir(k, n)) ? "has no manifest" : "is missing";
  while (text.size() < kPiece && src->read(text, kPiece)) {
  }
  return "";
}

std::string read_part_manifest(const std::string& text, int k, int n, Manifest& m) {
  if (!read_manifest(text, m)) return "has no readable manifest";
  if (m.k != k || m.n != n) return "holds the manifest of " + part_words(m.k, m.n);
  return "";
}

// Every file the part must have is recorded, and only once.
bool files_recorded(const ProgramBlock& pb, const Manifest& m) {
  const std::vector<std::string> names = part_files(pb);
  if (m.files.size() != names.size()) return false;
  for (const std::string& name : names)
    if (std::count_if(m.files.begin(), m.files.end(), [&](const PartFile& f) { return f.name == name; }) != 1)
      return false;
  return true;
}

// What the manifest says against the job and against itself. `after` is
// the last run of the part before (the job's first run − 1 for part 1),
// or −1 when that part cannot be merged.
std::string check_manifest(const ProgramBlock& pb, const std::string& digest, const Manifest& m, long long after) {
  if (m.control != digest) return "was made from another control file";
  if (m.seed != pb.seed) return "was made with another seed";
  if (m.status == "incomplete") return "is incomplete";
  if (m.first < pb.first || m.last > pb.last() || m.last < m.first - 1) return "holds runs outside the job's";
  if (after >= 0 && m.first != after + 1)
    return "holds runs " + std::to_string(m.first) + " to " + std::to_string(m.last) + ", which do not follow run " +
           std::to_string(after) + " of the part before it";
  if (m.stopped != 0 && (m.stopped < m.first || m.stopped > m.last)) return "has no readable manifest";
  if (m.runs_rows < 0 || !files_recorded(pb, m)) return "has no readable manifest";
  // With method= a run has a row per method: at least one row per run.
  const long long runs = m.held_last() - m.first + 1;
  if (pb.methods ? m.runs_rows < runs || (runs == 0 && m.runs_rows != 0) : m.runs_rows != runs)
    return "has a manifest whose rows do not match its runs";
  return "";
}

// The part's directory is neither the job's nor another part's, whatever
// links lead there.
std::string check_directory(Io& io, int k, int n, std::vector<Identity>& seen) {
  Identity job, dir;
  int status = io.plat.identity(".", job.first, job.second);
  if (status == 0) status = io.plat.identity(part_dir(k, n), dir.first, dir.second);
  if (status != 0) return "cannot be looked at: " + io.plat.reason(status);
  // A link leads there: it must go before the part can be made again.
  const std::string here = part_dir(k, n).substr(0, part_dir(k, n).size() - 1);
  if (dir == job) return "is the job's directory (" + here + " leads there: remove the link)";
  for (size_t j = 0; j < seen.size(); ++j) {
    if (seen[j] != dir) continue;
    const std::string other = part_dir(static_cast<int>(j) + 1, n);
    return "is the directory of " + part_words(static_cast<int>(j) + 1, n) + " (" +
           other.substr(0, other.size() - 1) + " and " + here + " are one: remove the link)";
  }
  seen.resize(k, Identity{});
  seen[k - 1] = dir;
  return "";
}

// --- the part's files, read and summed ---------------------------------------

// One pass over a part's files: verifying only (study null), or copying
// them into the job's outputs and tallying its runs.
struct Pass {
  Io& io;
  const ProgramBlock& pb;
  const Manifest& m;
  Study* study;
  MergeState& ms;
};

// An interrupt ends the merge as it reads: nothing is merged.
void heed_interrupt(Pass& p) {
  const int sig = p.io.plat.interrupted();
  if (sig == 0) return;
  p.ms.signal = sig;
  stop({&p.io.u0}, {FreeLine().a("Interrupted")});
}

// "a Runs.csv", "an ARfit.out".
std::string a_file(const std::string& name) { return (name[0] == 'A' ? "an " : "a ") + name; }

const PartFile* recorded(const Manifest& m, const std::string& name) {
  for (const PartFile& f : m.files)
    if (f.name == name) return &f;
  return nullptr;
}

// The file's bytes and checksum against its manifest's.
std::string compare_sum(const Manifest& m, const std::string& name, const FileSum& sum) {
  const PartFile* f = recorded(m, name);
  if (!f) return "has no readable manifest";
  if (sum.bytes() != f->bytes)
    return "has " + a_file(name) + " of " + std::to_string(sum.bytes()) + " bytes where its manifest says " +
           std::to_string(f->bytes);
  if (sum.hex() != f->sum) return "has " + a_file(name) + " whose checksum is not its manifest's";
  return "";
}

std::string unreadable(Io& io, const std::string& name, int status) {
  return "cannot be read (" + name + ": " + (status != 0 ? io.plat.reason(status) : std::string("read error")) + ")";
}

// A file copied as it is into `out` (when it is open and the pass writes).
std::string pass_copy(Pass& p, const std::string& name, Unit& out) {
  const bool write = p.study != nullptr;
  if (write && !out.is_open()) return "";
  int status = 0;
  auto src = p.io.plat.open_raw(part_dir(p.m.k, p.m.n) + name, status);
  if (!src) return p.io.plat.exists(part_dir(p.m.k, p.m.n) + name) ? unreadable(p.io, name, status) : "lacks its " + name;
  FileSum sum;
  std::string piece;
  while (src->read(piece, kPiece)) {
    heed_interrupt(p);
    sum.add(piece);
    if (write) out.put(piece);
    piece.clear();
  }
  if (src->failed()) return unreadable(p.io, name, 0);
  return compare_sum(p.m, name, sum);
}

// The part's Lags.csv rows of run r: exactly r.count rows of that run (and
// of its method, in a job with method=).
bool pass_lags(Pass& p, RawLines& lags, RunRecord& r) {
  std::string lag, method;
  for (int j = 0; j < r.count; ++j) {
    int run = 0;
    LagRecord l;
    if (!lags.next(lag) || !read_lags_row(lag, run, l, &method) || run != r.run || method != r.method) return false;
    if (p.study && p.pb.csv) p.io.u9.put(lag + "\n");
    r.lags.push_back(l);
  }
  return true;
}

// A run counted in the summary (with its other methods' records in
// r.more); runs of one condition share their true coefficients.
void tally(Pass& p, RunRecord& r, RunRecord& last) {
  if (last.run != 0 && last.p == r.p && last.q == r.q && last.rmag == r.rmag && last.rfreq == r.rfreq) {
    r.truth = last.truth;
  } else {
    lay_truth(r);
  }
  for (RunRecord& more : r.more) more.truth = r.truth;
  tally_run(p.pb, *p.study, r);
  last = r;
}

// A row of Runs.csv read into r: the next run, or in a job with method= the
// next method of the run in `cur` (whose rows are consecutive, one per
// method). `run` is the run expected last; false when the row is neither.
bool next_row(const Pass& p, const std::string& line, const RunRecord& cur, long long& run, RunRecord& r) {
  if (!read_runs_row(line, r) || r.method.empty() == p.pb.methods) return false;
  if (p.pb.methods && cur.run != 0 && r.run == cur.run) return r.method != cur.method;
  ++run;
  return run <= p.m.held_last() && r.run == run;
}

// The rows of Runs.csv (exactly the runs first … held_last, in order, in a
// job with method= a row per method of each) and of Lags.csv (each row's
// lags, in order, nothing else), copied into the job's study files and
// tallied when the pass writes.
std::string pass_records(Pass& p) {
  const std::string dir = part_dir(p.m.k, p.m.n);
  int status = 0;
  RawLines runs(p.io.plat.open_raw(dir + "Runs.csv", status)), lags(p.io.plat.open_raw(dir + "Lags.csv", status));
  const std::string wrong_runs = "has a Runs.csv that does not hold exactly its runs " + std::to_string(p.m.first) +
                                 " to " + std::to_string(p.m.held_last());
  const std::string wrong_lags = "has a Lags.csv that does not hold exactly the lag rows of its runs";
  std::string line;
  if (!runs.next(line) || line != runs_header(p.pb.methods))
    return runs.failed() ? unreadable(p.io, "Runs.csv", 0) : wrong_runs;
  if (!lags.next(line) || line != lags_header(p.pb.methods))
    return lags.failed() ? unreadable(p.io, "Lags.csv", 0) : wrong_lags;
  RunRecord cur, last;  // cur: the run being read, with its methods
  long long run = p.m.first - 1;
  while (runs.next(line)) {
    heed_interrupt(p);
    RunRecord r;
    const long long before = run;
    if (!next_row(p, line, cur, run, r)) return wrong_runs;
    if (p.study && p.pb.csv) p.io.u8.put(line + "\n");
    if (!pass_lags(p, lags, r)) return wrong_lags;
    if (run == before) {
      cur.more.push_back(std::move(r));
      continue;
    }
    if (p.study && cur.run != 0) tally(p, cur, last);
    cur = std::move(r);
  }
  if (p.study && cur.run != 0) tally(p, cur, last);
  if (runs.failed() || lags.failed()) return unreadable(p.io, runs.failed() ? "Runs.csv" : "Lags.csv", 0);
  if (run != p.m.held_last()) return wrong_runs;
  if (lags.next(line)) return wrong_lags;
  std::string bad = compare_sum(p.m, "Runs.csv", runs.sum());
  return bad.empty() ? compare_sum(p.m, "Lags.csv", lags.sum()) : bad;
}

// Every file of a part, in the order the job's outputs take them; the
// first thing wrong, or "".
std::string pass_part(Pass& p) {
  Io& io = p.io;
  for (const std::string& name : part_files(p.pb))
    if (!io.plat.exists(part_dir(p.m.k, p.m.n) + name)) return "lacks its " + name;
  const std::pair<const char*, Unit*> copies[] = {
      {"ARfit.out", &io.u3}, {"Sim.log", &io.u7}, {"AR.data", &io.u2}, {"Forecast.out", &io.u4}};
  for (const auto& [name, unit] : copies) {
    if (!recorded(p.m, name)) continue;  // a file the job does not write
    std::string bad = pass_copy(p, name, *unit);
    if (!bad.empty()) return bad;
  }
  std::string bad = pass_records(p);
  return bad.empty() ? pass_copy(p, "console.txt", io.u6) : bad;
}

// --- the parts to merge -------------------------------------------------------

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

// What keeps part k of n from being merged, or "": its manifest, its
// directory, its lock (a part being made again is not read), its files.
struct Survey {
  const ProgramBlock& pb;
  std::string digest;
  std::vector<Identity> dirs;
  long long after;  // see check_manifest
};

std::string check_part(Io& io, Survey& s, MergeState& ms, int k, int n, Manifest& m) {
  std::string text;
  // The directory first: a part that is the job's directory has none of
  // its own to make again.
  std::string bad = io.plat.exists(part_dir(k, n)) ? check_directory(io, k, n, s.dirs) : "is missing";
  if (bad.empty()) bad = manifest_of(io, k, n, text);
  if (bad.empty()) bad = read_part_manifest(text, k, n, m);
  if (bad.empty()) bad = check_manifest(s.pb, s.digest, m, s.after);
  if (!bad.empty()) return bad;
  int status = 0;
  auto lock = io.plat.lock(part_dir(k, n) + kLockFile, status);
  if (!lock) return status == kLockedByOtherJob ? "is being made by another job" : unreadable(io, kLockFile, status);
  ms.locks.push_back(std::move(lock));
  Pass verify{io, s.pb, m, nullptr, ms};
  return pass_part(verify);
}

// The manifests of the parts to merge, in order, up to the first part that
// stopped (the unsplit job ends there: the later parts do not count). Every
// part is looked at first, so that the parts to make again are named
// together and the job's files stay as they were.
std::vector<Manifest> usable_parts(Io& io, const ProgramBlock& pb, MergeState& ms) {
  std::string why;
  const int n = parts_count(io, why);
  if (n == 0) stop({&io.u6}, {FreeLine().a(why)});
  ms.active = true;
  Survey s{pb, control_digest(io.plat), {}, pb.first - 1};
  std::vector<Manifest> parts;
  std::vector<std::string> problems;
  for (int k = 1; k <= n; ++k) {
    Manifest m;
    const std::string bad = check_part(io, s, ms, k, n, m);
    s.after = bad.empty() ? m.last : -1;
    if (!bad.empty()) problems.push_back(bad == "is incomplete" && resumable(io, k, n) ? resume_line(k, n)
                                                                                      : remake_line(k, n, bad));
    if (!bad.empty()) continue;
    parts.push_back(m);
    if (m.stopped != 0) break;
  }
  if (problems.empty() && parts.back().stopped == 0 && parts.back().last != pb.last())
    problems.push_back(remake_line(n, n, "ends with run " + std::to_string(parts.back().last) +
                                             ", not with the job's last run " + std::to_string(pb.last())));
  if (!problems.empty()) stop({&io.u6}, problems);
  return parts;
}

// One part's files appended to the job's; a part that stopped ends the job
// there, with the stop's message where the unsplit job showed it.
void merge_part(Io& io, const ProgramBlock& pb, Study& study, MergeState& ms, const Manifest& m) {
  Pass write{io, pb, m, &study, ms};
  const std::string bad = pass_part(write);
  // A part changed since it was verified (made again meanwhile).
  if (!bad.empty()) stop({&io.u6}, {remake_line(m.k, m.n, bad)});
  flush_run(io);
  if (m.stopped == 0) return;
  ms.whole = true;
  study.running = true;
  study.current = m.stopped;
  Stop st;
  st.on_console = m.console;
  throw st;
}

// The names of the outputs the merge created (open or closed since), without
// their prefix.
std::vector<std::string> staged(Io& io) {
  const std::string prefix = kMergingPrefix;
  std::vector<std::string> names;
  for (Unit* u : io.files())
    if (u->name().rfind(prefix, 0) == 0) names.push_back(u->name().substr(prefix.size()));
  return names;
}

}  // namespace

void merge_program(Io& io, Study& study, MergeState& ms) {
  open_control(io);
  lock_job_directory(io);
  const float start = static_cast<float>(io.plat.cpu_seconds());
  const ProgramBlock pb = read_program_block(io);
  if (pb.seed_status != 0) needs_seed(io);
  const std::vector<Manifest> parts = usable_parts(io, pb, ms);
  io.outdir = kMergingPrefix;
  open_or_stop(io, io.u3, "ARfit.out", "**** Error on opening output file ");
  start_job(io, study, pb);
  for (const Manifest& m : parts) merge_part(io, pb, study, ms, m);
  ms.whole = true;
  float elapsed = 0;
  head(io, kVersionMonth, kVersionDay, kVersionYear, start, elapsed, io.u3);
}

void merge_end(Io& io, const MergeState& ms, bool closed, int& status) {
  if (!ms.active) return;
  const std::string prefix = kMergingPrefix;
  if (ms.whole && closed) {
    for (const std::string& name : staged(io)) {
      const int e = io.plat.rename(prefix + name, name);
      if (e == 0) continue;
      io.u0.line("The merge cannot rename " + prefix + name + " to " + name + ": " + io.plat.reason(e));
      status = 1;
    }
    return;
  }
  for (const std::string& name : staged(io)) io.plat.remove(prefix + name);
  io.u6.free().a("Nothing was merged");
  status = ms.signal != 0 ? 128 + ms.signal : 1;
}
