// The residual pass of the AR fit (see far_kernel.h) for one processor
// level. Built without contraction: a product and its subtraction are never
// fused into one rounding, so the residuals and their sums are the same at
// every level.
#include "estimation/far_kernel.h"

#include <cstddef>
#include <cstring>

#include "estimation/far_tile.h"
#include "units/kernel_level.h"

namespace {

// Independent partial sums of the residuals and their squares.
constexpr std::size_t kLanes = 8;

// Eight doubles in one vector, lowered by GCC to the level's width (one,
// two or four registers).
using Lanes = double __attribute__((vector_size(8 * sizeof(double))));
constexpr std::size_t kVec = 8;
// The same eight lanes rounded to single precision, each as a cast rounds it.
using Floats = float __attribute__((vector_size(8 * sizeof(float))));
// Vectors of predictions in flight: independent chains of subtractions,
// so the latency of one does not hold up the next.
constexpr std::size_t kChains = 4;
constexpr std::size_t kStep = kVec * kChains;

// Unaligned load and store (a vector is never passed by value: its calling
// convention would differ between the levels).
inline void load(Lanes& v, const double* p) { std::memcpy(&v, p, sizeof v); }
inline void store(double* p, const Lanes& v) { std::memcpy(p, &v, sizeof v); }

// w[i] = x[i] − m in double, the deviation every sum is built from.
void demean(const float* x, std::size_t len, double m, double* w) {
  for (std::size_t i = 0; i < len; ++i) w[i] = static_cast<double>(x[i]) - m;
}

// r[i] = w[lmax+i] − phi[0]·w[lmax−L[0]+i] − phi[1]·w[lmax−L[1]+i] − …,
// subtracted in lag order, for i < len. Every lag of a block of outputs is
// applied while the block stays in registers.
void predict(const double* w, int lmax, const double* phi, const int* L, int np, std::size_t len,
             double* r) {
  std::size_t i = 0;
  for (; i + kStep <= len; i += kStep) {
    Lanes acc[kChains], b;
    for (std::size_t c = 0; c < kChains; ++c) load(acc[c], w + lmax + i + c * kVec);
    for (int j = 0; j < np; ++j) {
      const double f = phi[j];
      const double* src = w + (lmax - L[j]) + i;
      for (std::size_t c = 0; c < kChains; ++c) {
        load(b, src + c * kVec);
        acc[c] -= f * b;
      }
    }
    for (std::size_t c = 0; c < kChains; ++c) store(r + i + c * kVec, acc[c]);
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
  Lanes p1 = {}, p2 = {};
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
      const Floats f = __builtin_convertvector(v, Floats);
      std::memcpy(out + i, &f, sizeof f);
      p1 += v;
      p2 += v * v;
    }
    for (std::size_t i = body; i < len; ++i) {
      out[i] = static_cast<float>(r[i]);
      t1 += r[i];
      t2 += r[i] * r[i];
    }
  }
  s1 = 0.0;
  s2 = 0.0;
  for (std::size_t l = 0; l < kLanes; ++l) {
    s1 += p1[l];
    s2 += p2[l];
  }
  s1 += t1;
  s2 += t2;
  for (int t = 0; t < lmax; ++t) e[t] = 0.0f;
}
