// Lag sums of products (see lagsum.h).
#include "estimation/lagsum.h"

#include <algorithm>
#include <cstring>

namespace {

// Eight partial sums in one vector; GCC lowers it to whatever width the
// processor offers (two, four or one register), without changing a sum.
using Lanes = double __attribute__((vector_size(8 * sizeof(double))));
constexpr std::size_t kLanes = 8;
// Lags summed per sweep: each w[i] is loaded once for them, and their
// partial sums stay in registers.
constexpr int kGroup = 4;

// An unaligned load (a vector is never passed by value: its calling
// convention would differ between the clones).
inline void load(Lanes& v, const double* p) { std::memcpy(&v, p, sizeof v); }

// The partial sums added in order, then the remainder: the order of a
// plain eight-lane inner product.
inline double finish(const Lanes& acc, double tail) {
  double sum = 0.0;
  for (std::size_t l = 0; l < kLanes; ++l) sum += acc[l];
  return sum + tail;
}

// G lags k … k+G−1 over the same len origins.
template <int G>
inline __attribute__((always_inline)) void group(const double* w, std::size_t len, int k,
                                                 double* s) {
  Lanes acc[G] = {};
  const std::size_t body = len - len % kLanes;
  for (std::size_t i = 0; i < body; i += kLanes) {
    Lanes a, b;
    load(a, w + i);
    for (int g = 0; g < G; ++g) {
      load(b, w + i + k + g);
      acc[g] += a * b;
    }
  }
  for (int g = 0; g < G; ++g) {
    double tail = 0.0;
    for (std::size_t i = body; i < len; ++i) tail += w[i] * w[i + k + g];
    s[g] += finish(acc[g], tail);
  }
}

// The body of both entry points: lags whose sums run over all len origins
// kGroup at a time, the rest one by one, each over the origins it has.
inline __attribute__((always_inline)) void sweep(const double* w, std::size_t len,
                                                 std::size_t avail, int k0, int nk, double* s) {
  int j = 0;
  for (; j + kGroup <= nk; j += kGroup) {
    const std::size_t last = static_cast<std::size_t>(k0 + j + kGroup - 1);
    if (last + len > avail) break;
    group<kGroup>(w, len, k0 + j, s + j);
  }
  for (; j < nk; ++j) {
    const std::size_t k = static_cast<std::size_t>(k0 + j);
    if (k >= avail) break;
    group<1>(w, std::min(len, avail - k), k0 + j, s + j);
  }
}

}  // namespace

// Built for three vector widths. A product and its addition are never fused
// into one rounding, so the sums are the same on every processor.
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"),
               optimize("fp-contract=off")))
void lagsums(const double* w, std::size_t len, std::size_t avail, int k0, int nk, double* s) {
  sweep(w, len, avail, k0, nk, s);
}

// A product of two floats is exact in double, so a fused multiply-add rounds
// exactly as the separate multiplication and addition would: the processors
// that have it may use it.
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"),
               optimize("fp-contract=fast")))
void lagsums_of_floats(const double* w, std::size_t len, std::size_t avail, int k0, int nk,
                       double* s) {
  sweep(w, len, avail, k0, nk, s);
}
