// The polar method's batches (see l90rand_kernel.h) for one processor
// level. Built without contraction, so that no multiply-add is formed and
// every value is the one the scalar steps give; and without errno for the
// mathematical functions, so that the square root, always of a positive
// number, can take a vector lane (correctly rounded there as in a scalar
// register).
#include "synthesis/l90rand_kernel.h"

#include <cmath>
#include <numbers>

#include "synthesis/l90rand_avx512.h"
#include "synthesis/l90rand_polar.h"
#include "units/kernel_level.h"

namespace {

// Keeps, in order, the attempts s[i], v[i] (i < k) that lie inside the unit
// disc at the front of the arrays and returns their count: with the
// compress instruction where the level has it, otherwise without a branch.
// In place: the j-th kept attempt never lies after the i-th.
std::size_t compact(double* s, double* v, std::size_t k) {
#if defined(__AVX512F__)
  // Built for x86-64-v4 (the one level with these instructions).
  return compact_avx512(s, v, k);
#else
  std::size_t kept = 0;
  for (std::size_t i = 0; i < k; ++i) {
    const double si = s[i], vi = v[i];
    s[kept] = si;
    v[kept] = vi;
    kept += inside(si);
  }
  return kept;
#endif
}

}  // namespace

// S and V1 + V2 of the whole batch formed in vector lanes, the accepted
// attempts kept, their logarithms taken one by one, and the rest of the
// transform done in vector lanes again.
template <>
std::size_t polar_batch<kKernelLevel>(const float* u, std::size_t k, double* s, double* v,
                                      double* ln, float* out) {
  for (std::size_t i = 0; i < k; ++i) attempt(u[2 * i], u[2 * i + 1], s[i], v[i]);
  const std::size_t kept = compact(s, v, k);
  for (std::size_t j = 0; j < kept; ++j) ln[j] = std::log(s[j]);
  for (std::size_t j = 0; j < kept; ++j)
    out[j] = static_cast<float>(std::sqrt(-2.0 * ln[j] / s[j]) * v[j] / std::numbers::sqrt2);
  return kept;
}
