// Writing out a finished run (see runout.h).
#include "control/runout.h"

#include <string>
#include <vector>

#include "study/csv.h"
#include "units/stop.h"

namespace {

// Flushes the units, then stops at the first refusal among them.
void flush_or_stop(Io& io, std::initializer_list<Unit*> units) {
  for (Unit* u : units) u->flush();
  for (Unit* u : units) {
    std::string refusal = u->take_refusal();
    if (!refusal.empty()) stop({&io.u0}, {refusal});
  }
}

}  // namespace

void write_run(Io& io, bool csv, const RunRecord& rec) {
  flush_or_stop(io, {&io.u3, &io.u7, &io.u2, &io.u4});
  if (!csv) return;
  // A run of several methods: its records in the order listed.
  for (const std::string& row : lags_rows(rec)) io.u9.line(row);
  for (const RunRecord& r : rec.more)
    for (const std::string& row : lags_rows(r)) io.u9.line(row);
  flush_or_stop(io, {&io.u9});
  io.u8.line(runs_row(rec));
  for (const RunRecord& r : rec.more) io.u8.line(runs_row(r));
  flush_or_stop(io, {&io.u8});
}

void interrupt_record(Io& io, int run) {
  for (Unit* u : {&io.u3, &io.u0}) u->free().a("Interrupted after run").i(run);
}
