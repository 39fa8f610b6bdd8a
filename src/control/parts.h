// parts: a job split into contiguous shares of its runs (quintrel --part
// K/N), each made on its own (on another core or machine, at another time)
// into DIR/parts/K-of-N/, and the shares merged back into the job's outputs
// (quintrel --merge), byte for byte those of the unsplit job but the
// closing block's date and times.
//
// The split rule: the runs f … f + R − 1 of the job are cut into N
// contiguous shares of about equal estimated cost (run_cost, from each
// condition's settings as the check reads them), so that parts of a study
// whose conditions differ in cost take about equal times. Of runs whose
// costs add up to T, part K ends after the largest number of runs whose
// costs add up to at most K·T/N: with equal costs, part K makes the runs
// f + ⌊(K − 1)·R/N⌋ … f + ⌊K·R/N⌋ − 1 (a part of a job with fewer runs
// than parts may have none). The rule depends on the control file alone,
// so that a part made again has the same runs; the part's manifest records
// them and the merge follows the manifests.
//
// A part's directory holds ARfit.out (its runs' sections, no closing
// block), Sim.log, Runs.csv and Lags.csv (always: the merge rebuilds the
// summary from them), AR.data and Forecast.out where the job writes them,
// console.txt (what its runs wrote on standard output) and manifest.txt:
//     quintrel part 3 of 7
//     control 9f86d081884c7d65
//     seed 42
//     runs 101 150
//     status finished                 (or "stopped in run 123", or "incomplete")
//     console yes                     (a stop's message went to standard output)
//     rows 50 143                     (rows of Runs.csv and of Lags.csv)
//     file ARfit.out 48213 5f1c0a9e3b7d2c41
//     file Runs.csv 10377 0c4d2e8a91b3f657
//     ...                             (each of its files: bytes, checksum)
// The rows and file lines are written when the part ends (finished or
// stopped), from the files as they are on disk once closed: the merge
// checks every file against them. A part that stopped in run N holds the
// rows of runs first … N − 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "control/args.h"
#include "control/jobrun.h"
#include "control/program.h"
#include "units/io.h"
#include "units/platform.h"
#include "units/run.h"

// The estimated processor time of a run with the settings rs, in tenths
// of a nanosecond of one core: a fixed part, each value generated, each of
// the n values for each fitted lag, the fit's solves (fit lag cubed) and
// the roots (order squared). Only the ratios between runs matter.
long long run_cost(const RunSpec& rs);

// The share of part k of n of the job whose control file `plat` holds (the
// file has passed the check): offsets [lo, hi) from the job's first run.
void part_range(Platform& plat, int k, int n, long long& lo, long long& hi);

// The directory of part k of n, with its slash: "parts/3-of-7/".
std::string part_dir(int k, int n);

// A part's file as its manifest records it.
struct PartFile {
  std::string name;
  unsigned long long bytes = 0;
  std::string sum;  // FileSum::hex of its bytes
};

// What a manifest says.
struct Manifest {
  int k = 0, n = 0;
  std::string control;
  std::uint64_t seed = 0;
  long long first = 0, last = -1;   // runs first … last (none when last < first)
  std::string status;               // "finished", "stopped in run N" or "incomplete"
  int stopped = 0;                  // N of "stopped in run N"
  bool console = false;
  long long runs_rows = -1, lags_rows = -1;  // -1: not recorded (a part not ended)
  std::vector<PartFile> files;
  // The last run whose rows the part holds: last, or N − 1 after a stop in run N.
  long long held_last() const { return stopped != 0 ? stopped - 1 : last; }
};

std::string manifest_text(const Manifest& m);
// False when `text` is not a whole manifest (the rows and file lines may
// be absent: a part not ended has none).
bool read_manifest(const std::string& text, Manifest& m);

// A part's manifest, kept by the driver so that the part's end can be told
// in it whatever ends the part.
struct PartState {
  bool active = false;  // the part's directory and its first manifest are made
  Manifest m;
  std::vector<std::string> files;  // its files (part_files)
};

// The part program (quintrel --part K/N): makes the part's directory
// parts/K-of-N/ and locks it, writes its manifest ("incomplete"), and runs
// its share of the runs with `threads` threads into the part's files. The
// job needs seed=. With opt.resume (quintrel --resume --part K/N) the part
// goes on after its last complete run instead (resume.h). On a normal end
// ps.m.status is "finished"; the driver writes the manifest last
// (part_end).
void part_program(Io& io, Study& study, PartState& ps, const Options& opt, int threads);

// A stop of an active part inside a run: its manifest will say "stopped in
// run N" and whether the stop's message went to standard output.
void part_stopped(PartState& ps, const Study& study, bool on_console);

// The end of a part, once every file of it is closed: a part that finished
// or stopped inside a run tells so in its manifest (a part whose manifest
// says so can be merged); anything else leaves it "incomplete". A manifest
// that cannot be written, or a file that cannot be read back for its
// size and checksum, sets status to 1.
void part_end(Io& io, PartState& ps, int& status);

// The files every part of the job writes (see open_job_files): the merge
// needs each of them.
std::vector<std::string> part_files(const ProgramBlock& pb);
