// Io: the program's open units, its control file and its random generator,
// everything that lives from the start of the program to its stop.
#pragma once

#include <cstdint>
#include <memory>

#include "units/platform.h"
#include "units/uniform.h"
#include "units/unit.h"

struct Io {
  explicit Io(Platform& p) : plat(p) {
    u0.attach(p.console(2), "standard error");
    u6.attach(p.console(1), "standard output");
  }

  Platform& plat;
  std::unique_ptr<Source> cnl;   // unit 1, quintrel.cnl
  Unit u0;                       // standard error
  Unit u2;                       // AR.data
  Unit u3;                       // ARfit.out, the run report
  Unit u4;                       // Forecast.out
  Unit u6;                       // standard output
  Unit u7;                       // Sim.log
  Uniform rng;
  std::uint64_t seed = 0;        // the job's seed; each run reseeds from it
};
