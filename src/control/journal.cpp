// The journal of a running job (see journal.h).
#include "control/journal.h"

#include "study/csv.h"

namespace {

// The size of each output now; −1 for one the job does not write.
JournalSizes sizes_now(Io& io) {
  JournalSizes s{};
  for (std::size_t k = 0; k < kJournalOutputs.size(); ++k) {
    const Unit& u = io.*kJournalOutputs[k].unit;
    const bool file = k == kJournalConsole ? !io.outdir.empty() : u.is_open();
    s[k] = file ? static_cast<long long>(u.written()) : -1;
  }
  return s;
}

void append_after(std::string& line, int run, const JournalSizes& s) {
  line += "after " + std::to_string(run);
  for (long long v : s) line += " " + std::to_string(v);
  line += "\n";
}

}  // namespace

void journal_start(Io& io, Journal& j, const ProgramBlock& pb, std::uint64_t seed, int before) {
  if (pb.nruns < 2) return;
  int status = 0;
  j.sink = io.plat.create(io.outdir + kJournalFile, status);
  if (!j.sink) return;
  j.rows = tallied(pb) && !pb.csv;
  // What the job wrote before its first run (the CSV files' heads, the
  // report's first records) is on disk before its sizes are taken: a kill
  // before the first batch of runs reaches the journal resumes from them.
  // A refused write stays with its unit for the first run's flush.
  for (const JournalOutput& o : kJournalOutputs) {
    Unit& u = io.*o.unit;
    if (u.is_open()) u.flush();
  }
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
