// Io: the program's open units, its control file and its random generator,
// everything that lives from the start of the program to its stop.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "units/platform.h"
#include "units/uniform.h"
#include "units/unit.h"

// Where the block reader (control/block.h) stands in quintrel.cnl between
// blocks, for the hints it writes to standard error.
struct CnlPlace {
  int line = 0;          // number of the last line read
  int full = 0;          // the last block ended at its limit of this many lines, not at a # (0)
  std::string full_what; // that block's name ("program block")
  // Where the lines of the last block start in its parameter text: the
  // offset and the line's number, one entry per line that added text.
  std::vector<std::pair<std::size_t, int>> starts;
};

struct Io {
  explicit Io(Platform& p) : plat(p) {
    u0.attach(p.console(2), "standard error");
    u6.attach(p.console(1), "standard output");
  }

  Platform& plat;
  std::unique_ptr<Lock> lock;    // the job's lock on its directory (control/joblock.h)
  std::unique_ptr<Source> cnl;   // unit 1, quintrel.cnl
  CnlPlace cnl_place;            // the block reader's place in it
  Unit u0;                       // standard error
  Unit u2;                       // AR.data
  Unit u3;                       // ARfit.out, the run report
  Unit u4;                       // Forecast.out
  Unit u6;                       // standard output
  Unit u7;                       // Sim.log
  Unit u8;                       // Runs.csv
  Unit u9;                       // Lags.csv
  Unit u10;                      // Summary.out
  Unit u11;                      // Summary.csv

  // The job's file units, in the order a finished run's records are written
  // out (the report files, then Lags.csv before Runs.csv) and the files
  // closed.
  std::array<Unit*, 8> files() { return {&u3, &u7, &u2, &u4, &u9, &u8, &u10, &u11}; }
  Uniform rng;
  std::uint64_t seed = 0;        // the job's seed; each run reseeds from it
  std::string outdir;            // where the outputs go: "" the job's directory, or "parts/K-of-N/"
};

// Creates the file io.outdir + `name` (replacing it) and attaches it to `u`, unless `u`
// is open already. When the system refuses, writes `failure` followed by
// the system's status code, ": ", the name, ": " and the reason for the
// status to standard output and stops.
Unit& open_or_stop(Io& io, Unit& u, const char* name, std::string_view failure);
