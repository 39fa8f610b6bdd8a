// The numerical steps of a run's synthesis stage: the series from the
// innovations, its overflow check, its differences, and the noise-free
// response of a one-run job with sig 0. The stage that runs them, with its
// records, is in control/loop.cpp; the records are in reports/listing.h.
#pragma once

#include "units/run.h"
#include "units/unit.h"

// x(1 … n + nstart) from the drawn innovations e and the coefficients a:
// the AR(p) recursion after nburn values, or the random walk with drift
// `slope` whose increments are that series (stochastic trend), or the
// MA(q) filter x(t) = sig · Σ a(l)·e(t + q − l). The curve trend is not
// added here (estimation/trend.h adds it). argen's messages go to `report`.
void generate(const RunSpec& rs, Work& w, Unit& report);

// 1-based time of the first value of x(1 … n + nstart) that is not finite,
// 0 when every value is.
int overflow_at(const RunSpec& rs, const Work& w);

// Keeps x(n) in lv.xn and, when ndiff is 1 or 2, x(1) in lv.first and the
// mean first difference in lv.dmean, then replaces x(1 … n) by its first
// differences (ndiff 1) or second differences (ndiff 2, x(n) set to 0).
// e(1 … n) then holds the first differences.
void difference(const RunSpec& rs, Work& w, Levels& lv);

// Noise-free response of the AR(p) recursion from unit start values:
// x(1 … p) = 1, then x(p + 1 …) the recursion with sig 0 (x is argen's
// work array; its output array r receives the values after the start).
void response(const RunSpec& rs, Work& w, Unit& report);
