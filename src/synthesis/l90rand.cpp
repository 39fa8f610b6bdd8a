// l90rand: random innovations from the uniform generator (see l90rand.h).
#include "synthesis/l90rand.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <immintrin.h>
#include <memory>
#include <new>
#include <numbers>
#include <string_view>

#include "units/clones.h"
#include "units/workspace.h"

namespace {

// Floor of a uniform before its logarithm, so that ln 0 is never taken; as a
// single-precision constant, which is what the floored value is compared with.
constexpr float kTiny = 1e-16f;
// sqrt(3) rounded to single precision: (u - 0.5) * 2 sqrt(3) has variance 1.
constexpr float kSqrt3 = 1.7320508f;
// Probability of a spike of code 's', as a single-precision constant.
constexpr float kSpikeChance = 0.01f;
// Height factor of a spike of code 's'.
constexpr float kSpikeScale = 10.0f;
// The work pair of the polar method holds the two uniforms of one attempt.
constexpr std::size_t kPair = 2;

// Attempts of the polar method drawn in one fill of the work space.
constexpr std::size_t kBatch = 1024;

// Obtains the work space of the polar method, `size` uniforms (at least the
// pair of one attempt), left unfilled: the generator writes every element
// before it is read. False when the free store refuses it.
bool obtain_work(std::unique_ptr<float[]>& w, std::size_t size) {
  return obtain([&] { w = std::make_unique_for_overwrite<float[]>(std::max(kPair, size)); });
}

// S and V1 + V2 of one attempt on the uniforms u1, u2.
inline void attempt(float u1, float u2, double& s, double& v) {
  const double v1 = 2.0 * (static_cast<double>(u1) - 0.5);
  const double v2 = 2.0 * (static_cast<double>(u2) - 0.5);
  s = v1 * v1 + v2 * v2;
  v = v1 + v2;
}

// S = 0 would take ln 0, S >= 1 lies outside the unit disc.
inline bool inside(double s) { return (s > 0.0) & (s < 1.0); }

inline float deviate(double s, double v) {
  return static_cast<float>(std::sqrt(-2.0 * std::log(s) / s) * v / std::numbers::sqrt2);
}

// Keeps, in order, the attempts s[i], v[i] (i < k) that lie inside the unit
// disc at the front of the arrays and returns their count. In place: the
// j-th kept attempt never lies after the i-th.
std::size_t compact_scalar(double* s, double* v, std::size_t k) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < k; ++i) {
    const double si = s[i], vi = v[i];
    s[kept] = si;
    v[kept] = vi;
    kept += inside(si);
  }
  return kept;
}

// The same, eight attempts a step, with the processor's compress
// instruction. Each step stores a whole vector at the front; what it writes
// beyond the kept ones lies at or before the step's own, already loaded,
// elements and is overwritten or left unread.
__attribute__((target("avx512f")))
std::size_t compact_avx512(double* s, double* v, std::size_t k) {
  const __m512d zero = _mm512_setzero_pd(), one = _mm512_set1_pd(1.0);
  std::size_t kept = 0, i = 0;
  for (; i + 8 <= k; i += 8) {
    const __m512d a = _mm512_loadu_pd(s + i), b = _mm512_loadu_pd(v + i);
    const __mmask8 in = _mm512_cmp_pd_mask(a, zero, _CMP_GT_OQ) &
                        _mm512_cmp_pd_mask(a, one, _CMP_LT_OQ);
    _mm512_storeu_pd(s + kept, _mm512_maskz_compress_pd(in, a));
    _mm512_storeu_pd(v + kept, _mm512_maskz_compress_pd(in, b));
    kept += static_cast<std::size_t>(std::popcount(static_cast<unsigned>(in)));
  }
  for (; i < k; ++i) {
    const double si = s[i], vi = v[i];
    s[kept] = si;
    v[kept] = vi;
    kept += inside(si);
  }
  return kept;
}

using Compact = std::size_t (*)(double*, double*, std::size_t);
// Chosen once; the processor's features are read first, as this runs among
// the static initialisers.
const Compact compact = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") ? compact_avx512 : compact_scalar;
}();

// Codes 'g' and 'l'; false when the work space is not available.
// The attempts are drawn a batch at a time, never more of them than values
// still missing: each attempt yields at most one value, so the uniforms
// consumed are exactly those of the attempts up to the n-th accepted one,
// as if drawn pair by pair. S and V1 + V2 of a whole batch are formed in
// vector lanes, the accepted attempts kept without a branch (see compact),
// their logarithms taken one by one, and the rest of the transform (a division,
// a square root, a product and a division, each correctly rounded in a lane
// as in a scalar register) done in vector lanes again. No multiply-add is
// formed, so every value is the one the scalar steps give (the file is built
// without errno for the mathematical functions, so that the square root,
// always of a positive number, can take a lane).
__attribute__((KERNEL_CLONES optimize("fp-contract=off")))
bool gaussian(std::span<float> x, bool lognormal, Uniform& rng) {
  const std::size_t n = x.size();
  std::unique_ptr<float[]> w;
  if (!obtain_work(w, 2 * std::min(n, kBatch))) return false;
  double s[kBatch], v[kBatch], ln[kBatch];
  for (std::size_t done = 0; done < n;) {
    const std::size_t k = std::min(n - done, kBatch);
    const float* u = w.get();
    rng.fill(std::span<float>(w.get(), 2 * k));
    for (std::size_t i = 0; i < k; ++i) attempt(u[2 * i], u[2 * i + 1], s[i], v[i]);
    const std::size_t kept = compact(s, v, k);
    for (std::size_t j = 0; j < kept; ++j) ln[j] = std::log(s[j]);
    float* out = x.data() + done;
    for (std::size_t j = 0; j < kept; ++j)
      out[j] = static_cast<float>(std::sqrt(-2.0 * ln[j] / s[j]) * v[j] / std::numbers::sqrt2);
    done += kept;
  }
  // Exponentiated only once all gaussian values exist, from their stored
  // single-precision values.
  if (lognormal)
    for (float& t : x) t = static_cast<float>(std::exp(static_cast<double>(t)));
  return true;
}

// x[i] = step(x[i], V(i)) with V(i) the i-th of x.size() further uniforms,
// drawn a batch at a time in the same order as one by one.
template <class Step>
void with_second(std::span<float> x, Uniform& rng, Step step) {
  float second[kBatch];
  for (std::size_t i0 = 0; i0 < x.size(); i0 += kBatch) {
    const std::size_t k = std::min(x.size() - i0, kBatch);
    rng.fill(std::span<float>(second, k));
    for (std::size_t i = 0; i < k; ++i) x[i0 + i] = step(x[i0 + i], second[i]);
  }
}

bool known(char code) {
  return std::string_view("gluedsr").find(code) != std::string_view::npos;
}

}  // namespace

namespace l90rand_step {

bool polar(float u1, float u2, float& value) {
  double s = 0.0, v = 0.0;
  attempt(u1, u2, s, v);
  if (!inside(s)) return false;
  value = deviate(s, v);
  return true;
}

float uniform(float u) { return (u - 0.5f) * (2.0f * kSqrt3); }

float exponential(float u) {
  if (u < kTiny) u = kTiny;
  return static_cast<float>(-std::log(static_cast<double>(u)) - 1.0);
}

float laplace(float u, float v) {
  if (u < kTiny) u = kTiny;
  double l = std::log(static_cast<double>(u)) / std::numbers::sqrt2;
  return static_cast<float>(v > 0.5f ? -l : l);
}

float spike(float u, float v) { return v <= kSpikeChance ? kSpikeScale * u : 0.0f; }

}  // namespace l90rand_step

void l90rand(int n, std::span<float> x, char code, char reseed, Uniform& rng, Unit& u) {
  if (reseed == 'y') rng.seed(kL90randSeed);
  if (!known(code)) {
    u.free().a("Control character in L90RAND is incorrect ").a(std::string_view(&code, 1));
    return;
  }
  if (code == 'r') return;
  std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  assert(x.size() >= count);
  std::span<float> v = x.first(count);
  switch (code) {
    case 'g':
    case 'l':
      if (!gaussian(v, code == 'l', rng))
        u.free().a("Unable to allocate work space for w in L90rand");
      return;
    case 'u':
      rng.fill(v);
      for (float& t : v) t = l90rand_step::uniform(t);
      return;
    case 'e':
      rng.fill(v);
      for (float& t : v) t = l90rand_step::exponential(t);
      return;
    case 'd':
      rng.fill(v);
      with_second(v, rng, l90rand_step::laplace);
      return;
    case 's':
      rng.fill(v);
      with_second(v, rng, l90rand_step::spike);
      return;
  }
}
