// Resume of an interrupted or killed job (see resume.h).
#include "control/resume.h"

#include <algorithm>
#include <array>
#include <climits>
#include <complex>
#include <cstdio>
#include <string_view>
#include <vector>

#include "control/conditions.h"
#include "control/jobrun.h"
#include "control/parts.h"
#include "study/csv.h"
#include "study/csvread.h"
#include "units/memory_sink.h"
#include "units/stop.h"

namespace {

// The outputs whose sizes an "after" line holds, in its order.
struct Output {
  const char* name;
  Unit Io::*unit;
};
constexpr std::array<Output, 7> kOutputs = {{{"ARfit.out", &Io::u3},
                                             {"Sim.log", &Io::u7},
                                             {"AR.data", &Io::u2},
                                             {"Forecast.out", &Io::u4},
                                             {"Lags.csv", &Io::u9},
                                             {"Runs.csv", &Io::u8},
                                             {"console.txt", &Io::u6}}};
constexpr std::size_t kConsole = 6;  // console.txt: a part's standard output

using Sizes = std::array<long long, kOutputs.size()>;

// Bytes read from a file at a time.
constexpr std::size_t kPiece = 1 << 16;

// The size of each output now; −1 for one the job does not write.
Sizes sizes_now(Io& io) {
  Sizes s{};
  for (std::size_t k = 0; k < kOutputs.size(); ++k) {
    const Unit& u = io.*kOutputs[k].unit;
    const bool file = k == kConsole ? !io.outdir.empty() : u.is_open();
    s[k] = file ? static_cast<long long>(u.written()) : -1;
  }
  return s;
}

void append_after(std::string& line, int run, const Sizes& s) {
  line += "after " + std::to_string(run);
  for (long long v : s) line += " " + std::to_string(v);
  line += "\n";
}

// Whole lines of a file, at most its first `limit` bytes; a last piece
// without its newline is no line.
struct LineReader {
  std::unique_ptr<RawSource> src;
  long long limit = -1;      // bytes still to read; −1 for no limit
  std::string buf;
  std::size_t at = 0;
  long long consumed = 0;    // bytes of the lines returned so far

  bool next(std::string& line) {
    for (;;) {
      const std::size_t nl = buf.find('\n', at);
      if (nl != std::string::npos) {
        line.assign(buf, at, nl - at);
        consumed += static_cast<long long>(nl + 1 - at);
        at = nl + 1;
        return true;
      }
      buf.erase(0, at);
      at = 0;
      std::size_t most = kPiece;
      if (limit >= 0) most = static_cast<std::size_t>(std::min<long long>(limit, kPiece));
      const std::size_t before = buf.size();
      if (!src || most == 0 || !src->read(buf, most)) return false;
      if (limit >= 0) limit -= static_cast<long long>(buf.size() - before);
    }
  }
};

[[noreturn]] void refuse(Io& io, const std::string& why) { stop({&io.u6}, {FreeLine().a(why)}); }

// A complete run's rows tallied again, as the run tallied them: its rows of
// Runs.csv (one, or in a job with method= one per method, in the order
// listed) and their rows of Lags.csv, in the same order.
void retally(Io& io, const ProgramBlock& pb, Study& study, const std::vector<std::string>& rows,
             const std::vector<std::string>& lags) {
  RunRecord first;
  std::size_t at = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    RunRecord r;
    if (!read_runs_row(rows[k], r) || (k > 0 && (r.run != first.run || r.method.empty())) ||
        static_cast<std::size_t>(std::max(r.count, 0)) > lags.size() - at)
      refuse(io, "Cannot resume: the rows of a complete run cannot be read");
    for (int j = 0; j < r.count; ++j) {
      int run = 0;
      LagRecord l;
      std::string method;
      if (!read_lags_row(lags[at++], run, l, &method) || run != r.run || method != r.method)
        refuse(io, "Cannot resume: the lags of run " + std::to_string(r.run) + " cannot be read");
      r.lags.push_back(l);
    }
    if (k == 0) first = std::move(r);
    else first.more.push_back(std::move(r));
  }
  if (rows.empty() || at != lags.size()) refuse(io, "Cannot resume: the rows of a complete run cannot be read");
  lay_truth(first);
  for (RunRecord& r : first.more) r.truth = first.truth;
  tally_run(pb, study, first);
}

// What the journal says.
struct Reading {
  std::string control;
  std::uint64_t seed = 0;
  int after = 0;             // the last complete run
  Sizes sizes{};
  long long end = -1;        // bytes of the journal up to its last "after" line; −1 for none
  std::vector<std::string> rows;  // the rows of the run being read (a journal that keeps them)
  std::vector<std::string> lags;
};

// An "after" line; false when it is not a whole one.
bool read_after(const std::string& line, int& run, Sizes& s) {
  char tail = 0;
  long long v[8] = {};
  const int got = std::sscanf(line.c_str(), "after %lld %lld %lld %lld %lld %lld %lld %lld%c", &v[0], &v[1], &v[2],
                              &v[3], &v[4], &v[5], &v[6], &v[7], &tail);
  if (got != 8 || v[0] < 0 || v[0] > INT_MAX) return false;
  run = static_cast<int>(v[0]);
  std::copy(v + 1, v + 8, s.begin());
  return true;
}

// The journal's head: false when it is not one.
bool read_head(LineReader& in, Reading& rd) {
  std::string line;
  unsigned long long seed = 0;
  char tail = 0;
  if (!in.next(line) || line != "quintrel resume") return false;
  if (!in.next(line) || line.rfind("control ", 0) != 0) return false;
  rd.control = line.substr(8);
  if (!in.next(line) || std::sscanf(line.c_str(), "seed %llu%c", &seed, &tail) != 1) return false;
  rd.seed = seed;
  return true;
}

// Reads the runs of the journal, tallying those whose rows it keeps.
void read_runs(Io& io, const ProgramBlock& pb, Study& study, LineReader& in, Reading& rd, bool rows) {
  std::string line;
  while (in.next(line)) {
    if (line.rfind("R ", 0) == 0 && rows) {
      rd.rows.push_back(line.substr(2));
    } else if (line.rfind("L ", 0) == 0 && rows) {
      rd.lags.push_back(line.substr(2));
    } else if (read_after(line, rd.after, rd.sizes)) {
      if (rows && !rd.rows.empty()) retally(io, pb, study, rd.rows, rd.lags);
      rd.rows.clear();
      rd.lags.clear();
      rd.end = in.consumed;
    } else {
      return;  // a damaged tail: the runs after the last whole line are made again
    }
  }
}

LineReader reader(Io& io, const std::string& name, long long limit) {
  int status = 0;
  return LineReader{io.plat.open_raw(io.outdir + name, status), limit, {}, 0, 0};
}

// The complete runs of Runs.csv and Lags.csv tallied again. In a job with
// method= a run has a row per method: its rows end where the next run's
// start (the files are cut after the last complete run).
void retally_files(Io& io, const ProgramBlock& pb, Study& study, const Sizes& s) {
  LineReader runs = reader(io, "Runs.csv", s[5]), lags = reader(io, "Lags.csv", s[4]);
  std::string row, lag;
  if (!runs.next(row) || !lags.next(lag)) refuse(io, "Cannot resume: Runs.csv or Lags.csv has lost its head");
  std::vector<std::string> rows, lag_rows;
  int current = 0;
  while (runs.next(row)) {
    RunRecord r;
    if (!read_runs_row(row, r)) refuse(io, "Cannot resume: a row of Runs.csv cannot be read");
    if (!rows.empty() && r.run != current) {
      retally(io, pb, study, rows, lag_rows);
      rows.clear();
      lag_rows.clear();
    }
    current = r.run;
    rows.push_back(row);
    for (int j = 0; j < r.count; ++j) {
      if (!lags.next(lag)) refuse(io, "Cannot resume: Lags.csv lacks rows of run " + std::to_string(r.run));
      lag_rows.push_back(lag);
    }
  }
  if (!rows.empty()) retally(io, pb, study, rows, lag_rows);
}

// Opens each output again, cut after the last complete run.
void reopen(Io& io, const Sizes& s) {
  for (std::size_t k = 0; k < kOutputs.size(); ++k) {
    if (s[k] < 0) continue;
    const std::string name = io.outdir + kOutputs[k].name;
    int status = 0;
    auto sink = io.plat.append(name, static_cast<std::uint64_t>(s[k]), status);
    if (!sink) refuse(io, "Cannot resume: " + name + " is shorter than its complete runs or cannot be opened (" +
                              io.plat.reason(status) + ")");
    Unit& u = io.*kOutputs[k].unit;
    if (k == kConsole) {
      u.attach(std::make_unique<TeeSink>(io.plat.console(1), std::move(sink)), "standard output", true);
    } else {
      u.attach(std::move(sink), kOutputs[k].name);
    }
    u.written_from(static_cast<std::uint64_t>(s[k]));
  }
}

}  // namespace

void journal_start(Io& io, Journal& j, const ProgramBlock& pb, std::uint64_t seed, int before) {
  if (pb.nruns < 2) return;
  int status = 0;
  j.sink = io.plat.create(io.outdir + kJournalFile, status);
  if (!j.sink) return;
  j.rows = tallied(pb) && !pb.csv;
  std::string head = "quintrel resume\ncontrol " + control_digest(io.plat) + "\nseed " + std::to_string(seed) + "\n";
  append_after(head, before, sizes_now(io));
  j.sink->write(head);
  j.written = io.plat.wall_seconds();
}

void journal_run(Io& io, Journal& j, const RunRecord& rec, int run) {
  if (!j.sink) return;
  if (j.rows) {
    // A run of several methods: a row per method, in the order listed.
    auto keep = [&j](const RunRecord& r) {
      j.pending += "R " + runs_row(r) + "\n";
      for (const std::string& row : lags_rows(r)) j.pending += "L " + row + "\n";
    };
    keep(rec);
    for (const RunRecord& r : rec.more) keep(r);
  }
  append_after(j.pending, run, sizes_now(io));
  if (++j.runs >= kJournalBatch || io.plat.wall_seconds() - j.written >= kJournalWait) journal_flush(io, j);
}

void journal_flush(Io& io, Journal& j) {
  if (!j.sink || j.pending.empty()) return;
  j.sink->write(j.pending);
  j.pending.clear();
  j.runs = 0;
  j.written = io.plat.wall_seconds();
}

void journal_end(Io& io, Journal& j, bool keep) {
  if (!j.sink) return;
  // The runs not written yet are complete: the outputs are closed.
  if (keep) journal_flush(io, j);
  j.sink->close();
  j.sink.reset();
  if (!keep) io.plat.remove(io.outdir + kJournalFile);
}

int resume_job(Io& io, Study& study, const ProgramBlock& pb) {
  const bool rows = tallied(pb) && !pb.csv;
  LineReader in = reader(io, kJournalFile, -1);
  Reading rd;
  if (!in.src || !read_head(in, rd)) refuse(io, "Nothing to resume here: no job was interrupted in this directory");
  if (rd.control != control_digest(io.plat))
    refuse(io, "The outputs here are of another control file: quintrel --resume goes on with the job that made them");
  if (pb.seed_status == 0 && pb.seed != rd.seed)
    refuse(io, "The outputs here were made with seed " + std::to_string(rd.seed) + ", not " + std::to_string(pb.seed));
  read_runs(io, pb, study, in, rd, rows);
  if (rd.end < 0) refuse(io, "Nothing to resume here: no job was interrupted in this directory");
  in.src.reset();
  if (tallied(pb) && !rows) retally_files(io, pb, study, rd.sizes);
  reopen(io, rd.sizes);
  int status = 0;
  study.journal.sink = io.plat.append(io.outdir + kJournalFile, static_cast<std::uint64_t>(rd.end), status);
  study.journal.rows = rows;
  study.journal.written = io.plat.wall_seconds();
  io.seed = rd.seed;
  return rd.after + 1;
}
