// The numerical steps of the synthesis stage (see series.h).
#include "synthesis/series.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "synthesis/argen.h"

void generate(const RunSpec& rs, Work& w, Unit& report) {
  const int n = rs.n, len = rs.n + rs.nstart;
  SeriesArray& x = w.x;
  if (rs.trend == 's') {
    // Random walk with drift whose increments are the AR(p) series.
    argen(w.r, w.e, w.x, w.a, 0.0f, rs.p, n, rs.nburn, rs.nstart, rs.sig, report);
    x[0] = w.r[0];
    for (int t = 1; t < len; ++t) x[t] = static_cast<float>(static_cast<double>(x[t - 1]) + rs.slope + w.r[t]);
  } else if (rs.q == 0) {
    // AR(p); with p = 0 the recursion has no coefficients and gives white
    // noise sig·e(t), past the same burn-in.
    argen(w.x, w.e, w.r, w.a, 0.0f, rs.p, n, rs.nburn, rs.nstart, rs.sig, report);
  }
  if (rs.q > 0) {
    // x(t) = sig · Σ a(l)·e(t + q - l): the products in single precision,
    // their sum in double.
    for (int t = 0; t < len; ++t) {
      double sum = 0;
      for (int l = 1; l <= rs.q; ++l) sum += w.a[l - 1] * w.e[t + rs.q - l];
      x[t] = static_cast<float>(rs.sig * sum);
    }
  }
}

int overflow_at(const RunSpec& rs, const Work& w) {
  const int len = rs.n + rs.nstart;
  // A value is not finite when its exponent bits are all ones. One pass
  // without an early exit, which runs in vector registers, rules that out
  // for the usual finite series before the search for the first.
  constexpr std::uint32_t kExponent = 0x7f800000u;
  std::uint32_t top = 0;
  for (int t = 0; t < len; ++t) top = std::max(top, std::bit_cast<std::uint32_t>(w.x[t]) & kExponent);
  if (top != kExponent) return 0;
  for (int t = 0; t < len; ++t)
    if (!std::isfinite(w.x[t])) return t + 1;
  return 0;
}

void difference(const RunSpec& rs, Work& w, Levels& lv) {
  const int n = rs.n;
  SeriesArray& x = w.x;
  lv.xn = x[n - 1];
  lv.first = 0;
  lv.dmean = 0;
  if (rs.ndiff < 1) return;
  double sum = 0;
  for (int t = 0; t < n; ++t) {
    w.e[t] = x[t + 1] - x[t];
    sum += w.e[t];
  }
  lv.first = x[0];
  lv.dmean = static_cast<float>(sum / n);
  if (rs.ndiff == 2) {
    for (int t = 0; t + 1 < n; ++t) x[t] = w.e[t + 1] - w.e[t];
    x[n - 1] = 0;
  } else {
    std::copy(w.e.begin(), w.e.begin() + n, x.begin());
  }
}

void response(const RunSpec& rs, Work& w, Unit& report) {
  std::fill(w.x.begin(), w.x.begin() + (rs.p + 1), 1.0f);
  argen(w.r, w.e, w.x, w.a, 0.0f, rs.p, rs.n, 0, rs.n, 0.0f, report);
}
