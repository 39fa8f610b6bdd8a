// journal: what a job keeps beside its outputs so that one an interrupt or
// a kill ended can go on (quintrel --resume reads it back, see resume.h).
//
// While its runs are written, a job of two or more runs keeps a journal,
// .quintrel.resume, beside its outputs:
//     quintrel resume
//     control 9f86d081884c7d65        (the control file's digest, see program.h)
//     seed 42                         (the seed the runs used, the clock's too)
//     after 0 1234 0 -1 -1 96 455 -1  (see below)
//     after 1 5678 ...
// An "after N" line follows the last byte run N wrote to any output: the
// sizes of ARfit.out, Sim.log, AR.data, Forecast.out, Lags.csv, Runs.csv and
// console.txt (a part's) at that moment, −1 for a file the job does not
// write; the first line, with the run before the job's first, holds the
// sizes when the outputs were created. A job that tallies its runs (a
// summary, a study's plots) without Runs.csv keeps its runs' rows in the
// journal instead, each run's "R <Runs.csv row>" and "L <Lags.csv row>"
// lines before its "after" line, so that the summary can be rebuilt. The
// journal is removed when the job ends, unless an interrupt ended it.
//
// The lines are written every kJournalBatch runs or kJournalWait seconds,
// and before an interrupt's record. A run is complete when its "after"
// line is whole in the journal: what follows it in any file (runs whose
// lines were not written yet, a run half written, an interrupt's record, a
// closing block) is cut and made again. The runs are reproducible from
// their number (each reseeds from the job's seed and its number), so the
// runs made again are those the uninterrupted job made.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "control/program.h"
#include "reports/runrecord.h"
#include "units/io.h"

// The journal's name in the job's (or part's) directory.
inline constexpr const char* kJournalFile = ".quintrel.resume";

// Runs whose journal lines are written at once, and the longest time they
// wait (seconds): one write per run would cost a tenth of a study of short
// runs, and a kill makes again at most these runs.
inline constexpr int kJournalBatch = 64;
inline constexpr double kJournalWait = 1.0;

// The journal of a running job: absent for a job of one run.
struct Journal {
  std::unique_ptr<Sink> sink;
  bool rows = false;      // the runs' rows are kept in it
  std::string pending;    // lines not written yet
  int runs = 0;           // runs in `pending`
  double written = 0;     // wall clock of the last write
};

// Creates the journal of a job of two or more runs whose outputs were just
// created: its head (the control file's digest, `seed`) and the sizes
// after run `before` (the run before the first the job makes). A journal
// that cannot be created leaves the job without one: nothing else changes.
void journal_start(Io& io, Journal& j, const ProgramBlock& pb, std::uint64_t seed, int before);

// After run `run` was written out: its rows (when the journal keeps them)
// and its "after" line, written with those of other runs (kJournalBatch).
void journal_run(Io& io, Journal& j, const RunRecord& rec, int run);
// Writes the lines not written yet (before an interrupt's record).
void journal_flush(Io& io, Journal& j);

// The job's end: the journal is closed, and removed unless `keep`.
void journal_end(Io& io, Journal& j, bool keep);

// The outputs whose sizes an "after" line holds, in its order.
struct JournalOutput {
  const char* name;
  Unit Io::*unit;
};
inline constexpr std::array<JournalOutput, 7> kJournalOutputs = {{{"ARfit.out", &Io::u3},
                                                                  {"Sim.log", &Io::u7},
                                                                  {"AR.data", &Io::u2},
                                                                  {"Forecast.out", &Io::u4},
                                                                  {"Lags.csv", &Io::u9},
                                                                  {"Runs.csv", &Io::u8},
                                                                  {"console.txt", &Io::u6}}};
// console.txt: a part's standard output.
inline constexpr std::size_t kJournalConsole = 6;

// The sizes of an "after" line, in the order of kJournalOutputs.
using JournalSizes = std::array<long long, kJournalOutputs.size()>;
