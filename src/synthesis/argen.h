// argen: the AR(p) recursion that generates a simulated series (and the
// forecasts' continuation) from start values, a level and innovations.
#pragma once

#include <span>

#include "units/unit.h"

// Largest AR order argen accepts.
inline constexpr int kArgenMaxOrder = 50;

// argen(output, innov, work, a, level, p, n, nskip, nextra, sig, u):
// runs, for i = 1 .. S + N (1-based, as in the formulas),
//   work(p+i) = level - sum_{l=1..p} a(l) work(p+i-l)  [+ sig innov(i) if sig > 0]
// with the sum in double and each result stored in single precision, then
// copies output(j) = work(S+j), j = 1 .. N, where
//   sig > 0:  S = nskip, N = n + nextra  (a burn-in of nskip values: the
//             p start values and the first nskip - p generated ones);
//   sig <= 0: S = p,     N = nextra      (n and innov are not used).
// 0-based, as the spans are indexed: work[0 .. p-1] hold the start values on
// entry, work[p + i - 1] receives the i-th generated value and is driven by
// innov[i - 1], output[j - 1] = work[S + j - 1]. So with sig > 0 output[0]
// is the (nskip + 1 - p)-th generated value (or a start value if nskip < p).
// Sign convention: a[l-1] = a(l) of the characteristic polynomial, the
// negative of the regression coefficient phi(l).
// Sizes required (the caller's duty; checked by assertions in debug builds,
// never truncated): p >= 0, nskip >= 0, n >= 0, nextra >= 0;
// a.size() >= p; work.size() >= p + S + N; output.size() >= N;
// innov.size() >= S + N when sig > 0 (may be empty otherwise). output and
// work must not overlap. Elements beyond those ranges are not touched.
// Failure: p > kArgenMaxOrder writes the free-format record
// "p ", p, " ARGEN > 50" to u and returns with output and work untouched.
void argen(std::span<float> output, std::span<const float> innov, std::span<float> work,
           std::span<const float> a, float level, int p, int n, int nskip, int nextra, float sig,
           Unit& u);
