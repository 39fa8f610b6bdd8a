// lanes_kernel: eight partial sums of doubles held in the vector registers
// of the processor a kernel file is compiled for, for the kernel files of
// estimation/ only (lagsum_sweep.h, far_kernel.cpp). Everything here has
// internal linkage, as everything in a kernel file must (see
// units/kernel_level.h).
//
// The eight lanes are the same numbers at every level: lane l is element
// l % kWidth of vector l / kWidth, one 512-bit vector with AVX-512, two
// 256-bit vectors with AVX, four 128-bit vectors otherwise (SSE2 on
// x86-64, NEON on aarch64). A kernel that adds into lane l the same terms
// in the same order at every level gives the same bits at every level; only
// how many instructions that takes differs.
//
// Every loop over the vectors of a set of lanes, or over the sets of a
// group, is unrolled in the source (a fold over an index sequence), so that
// no optimisation level leaves an array of them in memory or turns a copy
// of one into a call of memmove.
#pragma once

#include <cstddef>
#include <cstring>
#include <utility>

namespace {

#if defined(__AVX512F__)
constexpr std::size_t kWidth = 8;
#elif defined(__AVX__)
constexpr std::size_t kWidth = 4;
#else
constexpr std::size_t kWidth = 2;
#endif

using Vec = double __attribute__((vector_size(kWidth * sizeof(double))));
constexpr std::size_t kLanes = 8;
constexpr std::size_t kParts = kLanes / kWidth;

// An index known when compiling, as std::integral_constant, but a type of
// this file's own: where nothing is inlined (a debug build) its conversion
// is a function of its own, which must stay local to each level's object
// rather than be shared by the linker between levels.
template <std::size_t I>
struct Index {
  static constexpr std::size_t value = I;
  constexpr operator std::size_t() const { return I; }
};

// Calls f(Index<i>{}) for i = 0 … N−1, each
// call written out.
template <std::size_t N, class F>
[[gnu::always_inline]] inline void unrolled(F&& f) {
  [&]<std::size_t... i>(std::index_sequence<i...>) {
    (f(Index<i>{}), ...);
  }(std::make_index_sequence<N>{});
}

// Eight partial sums (or eight values) in kParts registers.
struct Lanes {
  Vec v[kParts];
};

// An unaligned load and store of eight values (a vector is never passed by
// value: its calling convention would differ between the levels).
[[gnu::always_inline]] inline void load(Vec& v, const double* p) {
  std::memcpy(&v, p, sizeof v);
}
[[gnu::always_inline]] inline void load(Lanes& x, const double* p) {
  unrolled<kParts>([&](auto q) { load(x.v[q], p + kWidth * q); });
}
[[gnu::always_inline]] inline void store(double* p, const Lanes& x) {
  unrolled<kParts>([&](auto q) { std::memcpy(p + kWidth * q, &x.v[q], sizeof x.v[q]); });
}

// Eight floats widened to double.
using FloatVec = float __attribute__((vector_size(kWidth * sizeof(float))));
[[gnu::always_inline]] inline void load(Lanes& x, const float* p) {
  unrolled<kParts>([&](auto q) {
    FloatVec f;
    std::memcpy(&f, p + kWidth * q, sizeof f);
    x.v[q] = __builtin_convertvector(f, Vec);
  });
}

// Lanes all zero.
[[gnu::always_inline]] inline Lanes zero() {
  Lanes x;
  unrolled<kParts>([&](auto q) { x.v[q] = Vec{}; });
  return x;
}

// acc += a·b lane by lane (one fused multiply-add where the file is built
// with contraction and the level has the instruction).
[[gnu::always_inline]] inline void add_product(Lanes& acc, const Lanes& a, const Lanes& b) {
  unrolled<kParts>([&](auto q) { acc.v[q] += a.v[q] * b.v[q]; });
}

// The eight lanes added in order 0 … 7, then tail: the order of a plain
// eight-lane inner product.
[[gnu::always_inline]] inline double finish(const Lanes& acc, double tail) {
  double sum = 0.0;
  unrolled<kParts>([&](auto q) {
    unrolled<kWidth>([&](auto l) { sum += acc.v[q][l.value]; });
  });
  return sum + tail;
}

}  // namespace
