// lagsum_sweep: the body of every version of the lag sums (see lagsum.h),
// included by the kernel files lagsum_rounded_kernel.cpp and
// lagsum_exact_kernel.cpp only. Its routines have internal linkage, as
// everything in a kernel file must (see units/kernel_level.h).
#pragma once

#include <cstddef>

#include "estimation/lanes_kernel.h"

namespace {

// G lags k … k+G−1 over the same len origins.
template <int G>
[[gnu::always_inline]] inline void group(const double* w, std::size_t len, int k, double* s) {
  Lanes acc[G];
  unrolled<G>([&](auto g) { acc[g] = zero(); });
  const std::size_t body = len - len % kLanes;
  for (std::size_t i = 0; i < body; i += kLanes) {
    // One vector of origins at a time, against each lag's, so that the
    // origins take one register whatever the width.
    unrolled<kParts>([&](auto q) {
      Vec a;
      load(a, w + i + kWidth * q);
      unrolled<G>([&](auto g) {
        Vec b;
        load(b, w + i + k + g + kWidth * q);
        acc[g].v[q] += a * b;
      });
    });
  }
  for (int g = 0; g < G; ++g) {
    double tail = 0.0;
    for (std::size_t i = body; i < len; ++i) tail += w[i] * w[i + k + g];
    s[g] += finish(acc[g], tail);
  }
}

// J lags k, k+8, …, k+8(J−1) over the same len origins, their sums to
// s[0], s[8], …, s[8(J−1)]. The eight values w[i+k+8j …] that lag k+8j
// needs at origin i are the ones lag k+8(j+1) needed at origin i−8: each
// step loads eight new values and keeps the other J−1 sets in registers
// (the shift below is register moves, which the processor renames), where
// every lag of group would load its own, mostly across two cache lines.
template <int J>
[[gnu::always_inline]] inline void strided(const double* w, std::size_t len, int k, double* s) {
  Lanes acc[J], win[J];
  unrolled<J>([&](auto j) { acc[j] = zero(); });
  const std::size_t body = len - len % kLanes;
  if (body > 0) unrolled<J - 1>([&](auto j) { load(win[j], w + k + kLanes * j); });
  for (std::size_t i = 0; i < body; i += kLanes) {
    Lanes a;
    load(a, w + i);
    load(win[J - 1], w + i + k + kLanes * (J - 1));
    unrolled<J>([&](auto j) { add_product(acc[j], a, win[j]); });
    unrolled<J - 1>([&](auto j) { win[j] = win[j + 1]; });
  }
  for (int j = 0; j < J; ++j) {
    const std::size_t kj = static_cast<std::size_t>(k) + kLanes * j;
    double tail = 0.0;
    for (std::size_t i = body; i < len; ++i) tail += w[i] * w[i + kj];
    s[kLanes * j] += finish(acc[j], tail);
  }
}

// The body of every version: lags whose sums run over all len origins,
// 8·J at a time by strided (when J > 0), then G at a time, and the rest
// one by one, each over the origins it has. Every lag's sum is the same
// eight partial sums whichever way it is reached.
template <int G, int J>
[[gnu::always_inline]] inline void sweep(const double* w, std::size_t len, std::size_t avail,
                                         int k0, int nk, double* s) {
  int j = 0;
  if constexpr (J > 0) {
    constexpr int block = static_cast<int>(kLanes) * J;
    for (; j + block <= nk; j += block) {
      const std::size_t last = static_cast<std::size_t>(k0 + j + block - 1);
      if (last + len > avail) break;
      for (int r = 0; r < static_cast<int>(kLanes); ++r) strided<J>(w, len, k0 + j + r, s + j + r);
    }
  }
  for (; j + G <= nk; j += G) {
    const std::size_t last = static_cast<std::size_t>(k0 + j + G - 1);
    if (last + len > avail) break;
    group<G>(w, len, k0 + j, s + j);
  }
  for (; j < nk; ++j) {
    const std::size_t k = static_cast<std::size_t>(k0 + j);
    if (k >= avail) break;
    group<1>(w, len < avail - k ? len : avail - k, k0 + j, s + j);
  }
}

// The sweep for the registers of the level being compiled: G and J are
// chosen so that a group's partial sums, or a strided block's partial sums
// and window, fill the registers without spilling (32 with AVX-512, 16
// otherwise, each holding kWidth doubles) and are enough independent
// chains to hide the latency of an addition. With AVX2 the strided block
// that fits (J = 3: six partial sums, six window registers) has too few
// chains; a group of six lags has twelve, and job L's lag sums take about
// a fifth less time that way.
[[gnu::always_inline]] inline void sweep_here(const double* w, std::size_t len,
                                              std::size_t avail, int k0, int nk, double* s) {
  if constexpr (kWidth == 8)
    sweep<8, 8>(w, len, avail, k0, nk, s);
  else if constexpr (kWidth == 4)
    sweep<6, 0>(w, len, avail, k0, nk, s);
  else
    sweep<3, 0>(w, len, avail, k0, nk, s);
}

}  // namespace
