// The moments of stat (see stat.h and stat_kernel.h) for one processor
// level. Built without contraction: a product and its addition are never
// fused into one rounding, so the moments are the same at every level.
#include "estimation/stat_kernel.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "estimation/lanes_kernel.h"
#include "units/kernel_level.h"

namespace {

// Below this one-pass sum of squared deviations, S2 − m·S1 may have lost
// most of its digits to cancellation and a second pass is worth its cost.
constexpr double kSecondPassSS = 1.0e-5;

// Σ (x − m)², the cancellation-free form.
double twopass_ss(int n, const float* x, double m) {
  double ss = 0.0;
  for (int i = 0; i < n; ++i) {
    const double d = x[i] - m;
    ss += d * d;
  }
  return ss;
}

// The sums run in eight interleaved partial sums (i mod 8, see
// lanes_kernel.h), added in order at the end with the few values left
// over: independent additions the processor can overlap and vectorise.

// The extremes as one scan from x[0] finds them: hi takes every value not
// below it (so the last of equal values), lo every value below it (so the
// first); a NaN is taken by hi and passed over by lo unless lo is a NaN.
void scan_extremes(const float* x, int n, float& hi, float& lo) {
  hi = x[0];
  lo = x[0];
  for (int i = 0; i < n; ++i) {
    if (!(hi > x[i])) hi = x[i];
    if (lo > x[i]) lo = x[i];
  }
}

// Floats in one register of the level's width; the comparisons work lane
// by lane.
typedef float Floats __attribute__((vector_size(sizeof(Vec))));
constexpr std::size_t kFloatLanes = sizeof(Floats) / sizeof(float);

// The same extremes from kFloatLanes interleaved scans, which run several
// to an instruction, when x holds no NaN (the caller checks that after the
// fact and then rescans). Without a NaN the extremes are the largest and
// the smallest value, whichever lane found them; only a zero can equal a
// value of another sign, so an extreme of zero takes the sign of the last
// zero (hi) or of the first (lo), as the single scan would.
[[gnu::always_inline]] inline void extremes(const float* x, int n, float& hi, float& lo) {
  const std::size_t len = n > 0 ? static_cast<std::size_t>(n) : 0;
  if (len < kFloatLanes) return scan_extremes(x, n, hi, lo);
  Floats h, l;
  std::memcpy(&h, x, sizeof h);
  l = h;
  std::size_t i = kFloatLanes;
  for (; i + kFloatLanes <= len; i += kFloatLanes) {
    Floats v;
    std::memcpy(&v, x + i, sizeof v);
    h = h > v ? h : v;
    l = l < v ? l : v;
  }
  hi = h[0];
  lo = l[0];
  for (std::size_t k = 1; k < kFloatLanes; ++k) {
    hi = hi > h[k] ? hi : h[k];
    lo = lo < l[k] ? lo : l[k];
  }
  for (; i < len; ++i) {
    hi = hi > x[i] ? hi : x[i];
    lo = lo < x[i] ? lo : x[i];
  }
  if (hi == 0.0f)
    for (std::size_t t = len; t-- > 0;)
      if (x[t] == 0.0f) {
        hi = x[t];
        break;
      }
  if (lo == 0.0f)
    for (std::size_t t = 0; t < len; ++t)
      if (x[t] == 0.0f) {
        lo = x[t];
        break;
      }
}

// Σ x and Σ x² over x[0 … len − 1]: the lanes over the whole groups of
// eight, the values left over added to s1 and s2 first, then the lanes.
[[gnu::always_inline]] inline void raw_sums(const float* x, std::size_t len, double& s1, double& s2) {
  const std::size_t body = len - len % kLanes;
  Lanes p1 = zero(), p2 = zero();
  for (std::size_t i = 0; i < body; i += kLanes) {
    Lanes v;
    load(v, x + i);
    unrolled<kParts>([&](auto q) {
      p1.v[q] += v.v[q];
      p2.v[q] += v.v[q] * v.v[q];
    });
  }
  for (std::size_t i = body; i < len; ++i) {
    const double v = x[i];
    s1 += v;
    s2 += v * v;
  }
  s1 += finish(p1, 0.0);
  s2 += finish(p2, 0.0);
}

// Σ (x − m)³ and Σ (x − m)⁴, in the same order as raw_sums.
[[gnu::always_inline]] inline void central_sums(const float* x, std::size_t len, double m, double& s3, double& s4) {
  const std::size_t body = len - len % kLanes;
  Lanes p3 = zero(), p4 = zero();
  for (std::size_t i = 0; i < body; i += kLanes) {
    Lanes v;
    load(v, x + i);
    unrolled<kParts>([&](auto q) {
      const Vec d = v.v[q] - m;
      const Vec d2 = d * d;
      p3.v[q] += d2 * d;
      p4.v[q] += d2 * d2;
    });
  }
  for (std::size_t i = body; i < len; ++i) {
    const double d = x[i] - m;
    const double d2 = d * d;
    s3 += d2 * d;
    s4 += d2 * d2;
  }
  s3 += finish(p3, 0.0);
  s4 += finish(p4, 0.0);
}

}  // namespace

template <>
bool stat_moments<kKernelLevel>(int n, const float* x, float& mean, float& sd, float& skew,
                                float& kurt, float& xmax, float& xmin, double& ss) {
  const std::size_t len = static_cast<std::size_t>(n);
  double s1 = 0.0, s2 = 0.0;
  raw_sums(x, len, s1, s2);
  // A NaN in x makes s1 a NaN; the extremes then come from the single scan.
  // (The builtin, as std::isnan is an inline function an unoptimised build
  // leaves out of line, to be shared with other files.)
  float hi = 0.0f, lo = 0.0f;
  if (__builtin_isnan(s1))
    scan_extremes(x, n, hi, lo);
  else
    extremes(x, n, hi, lo);
  xmax = hi;
  xmin = lo;
  const double m = s1 / n;
  mean = static_cast<float>(m);

  ss = s2 - m * s1;
  if (ss <= 0.0) return false;
  if (ss <= kSecondPassSS) {
    ss = twopass_ss(n, x, m);
    // Constant up to rounding: the moments below would divide by zero.
    if (ss <= 0.0) return false;
  }
  const double sdd = std::sqrt(ss / (n - 1));
  sd = static_cast<float>(sdd);

  double s3 = 0.0, s4 = 0.0;
  central_sums(x, len, m, s3, s4);
  const double sd2 = sdd * sdd;
  skew = static_cast<float>(s3 / (n * sd2 * sdd));
  kurt = static_cast<float>(s4 / (n * sd2 * sd2) - 3.0);
  return true;
}
