// The residual pass of the AR fit (see far_kernel.h) for one processor
// level. Built without contraction: a product and its subtraction are never
// fused into one rounding, so the residuals and their sums are the same at
// every level.
#include "estimation/far_kernel.h"

#include <cstddef>
#include <cstring>

#include "estimation/far_tile.h"
#include "estimation/lanes_kernel.h"
#include "units/kernel_level.h"

namespace {

// Vectors of predictions in flight: independent chains of subtractions, so
// the latency of one does not hold up the next, as many as leave the
// registers for the coefficient and the value it multiplies (16 registers
// below AVX-512, 32 with it).
constexpr std::size_t kChains = kWidth == 8 ? 4 : 8;
constexpr std::size_t kStep = kWidth * kChains;

// The same eight lanes rounded to single precision, each as a cast rounds it.
using Floats = float __attribute__((vector_size(kWidth * sizeof(float))));

// w[i] = x[i] − m in double, the deviation every sum is built from.
[[gnu::always_inline]] inline void demean(const float* x, std::size_t len, double m, double* w) {
  for (std::size_t i = 0; i < len; ++i) w[i] = static_cast<double>(x[i]) - m;
}

// r[i] = w[lmax+i] − phi[0]·w[lmax−L[0]+i] − phi[1]·w[lmax−L[1]+i] − …,
// subtracted in lag order, for i < len. Every lag of a block of outputs is
// applied while the block stays in registers.
[[gnu::always_inline]] inline void predict(const double* w, int lmax, const double* phi, const int* L, int np, std::size_t len,
             double* r) {
  std::size_t i = 0;
  for (; i + kStep <= len; i += kStep) {
    Vec acc[kChains];
    unrolled<kChains>([&](auto c) { load(acc[c], w + lmax + i + c * kWidth); });
    for (int j = 0; j < np; ++j) {
      const double f = phi[j];
      const double* src = w + (lmax - L[j]) + i;
      unrolled<kChains>([&](auto c) {
        Vec b;
        load(b, src + c * kWidth);
        acc[c] -= f * b;
      });
    }
    unrolled<kChains>([&](auto c) { std::memcpy(r + i + c * kWidth, &acc[c], sizeof acc[c]); });
  }
  for (; i < len; ++i) {
    double v = w[lmax + i];
    for (int j = 0; j < np; ++j) v -= phi[j] * w[lmax - L[j] + i];
    r[i] = v;
  }
}

}  // namespace

// Chunk by chunk: the deviations, the predictions, then the rounding to
// single precision and the sums, all of which vectorise.
template <>
void far_residuals<kKernelLevel>(const float* x, const double* phi, const int* L, int np, int n,
                                 double m, double* work, float* e, double& s1, double& s2) {
  const int lmax = L[np - 1];
  double* w = work;  // kFarTile + lmax deviations
  double r[kFarTile];
  // The sums in eight interleaved partials (the residual's index mod 8;
  // every chunk but the last is a multiple of 8 long), one vector each, the
  // last chunk's remainder apart.
  Lanes p1 = zero(), p2 = zero();
  double t1 = 0.0, t2 = 0.0;
  for (int t0 = lmax; t0 < n; t0 += kFarTile) {
    const int end = n < t0 + kFarTile ? n : t0 + kFarTile;
    const std::size_t len = static_cast<std::size_t>(end - t0);
    demean(x + (t0 - lmax), len + static_cast<std::size_t>(lmax), m, w);
    predict(w, lmax, phi, L, np, len, r);
    float* out = e + t0;
    const std::size_t body = len - len % kLanes;
    for (std::size_t i = 0; i < body; i += kLanes) {
      Lanes v;
      load(v, r + i);
      unrolled<kParts>([&](auto q) {
        const Floats f = __builtin_convertvector(v.v[q], Floats);
        std::memcpy(out + i + kWidth * q, &f, sizeof f);
      });
      unrolled<kParts>([&](auto q) {
        p1.v[q] += v.v[q];
        p2.v[q] += v.v[q] * v.v[q];
      });
    }
    for (std::size_t i = body; i < len; ++i) {
      out[i] = static_cast<float>(r[i]);
      t1 += r[i];
      t2 += r[i] * r[i];
    }
  }
  s1 = finish(p1, 0.0) + t1;
  s2 = finish(p2, 0.0) + t2;
  for (int t = 0; t < lmax; ++t) e[t] = 0.0f;
}
