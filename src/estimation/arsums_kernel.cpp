// The sums of the method estimators (see arsums.h and arsums_kernel.h) for
// one processor level. Built without contraction: a product and its
// addition or subtraction are never fused into one rounding, so the sums,
// the residuals and Burg's errors are the same at every level.
#include "estimation/arsums_kernel.h"

#include <cstddef>

#include "estimation/lanes_kernel.h"
#include "units/kernel_level.h"

namespace {

// The first 8·⌊m/8⌋ of m terms.
[[gnu::always_inline]] inline std::size_t body_of(std::size_t m) { return m - m % kLanes; }

// The sum of m values of either width, in the lanes' order.
template <typename T>
[[gnu::always_inline]] inline double sum_at(const T* x, std::size_t m) {
  Lanes acc = zero();
  for (std::size_t i = 0; i < body_of(m); i += kLanes) {
    Lanes v;
    load(v, x + i);
    unrolled<kParts>([&](auto q) { acc.v[q] += v.v[q]; });
  }
  double tail = 0.0;
  for (std::size_t i = body_of(m); i < m; ++i) tail += x[i];
  return finish(acc, tail);
}

}  // namespace

template <>
double sum_floats_at<kKernelLevel>(const float* x, std::size_t m) {
  return sum_at(x, m);
}

template <>
double sum_doubles_at<kKernelLevel>(const double* x, std::size_t m) {
  return sum_at(x, m);
}

template <>
double centred_squares_at<kKernelLevel>(const float* x, std::size_t m, double c) {
  Lanes acc = zero();
  for (std::size_t i = 0; i < body_of(m); i += kLanes) {
    Lanes v;
    load(v, x + i);
    unrolled<kParts>([&](auto q) {
      const Vec d = v.v[q] - c;
      acc.v[q] += d * d;
    });
  }
  double tail = 0.0;
  for (std::size_t i = body_of(m); i < m; ++i) {
    const double d = x[i] - c;
    tail += d * d;
  }
  return finish(acc, tail);
}

// Blocks of eight residuals in flight at once: each residual is a chain of
// subtractions, one per lag, and the blocks' chains are independent; as
// many as make four vectors of them (two at AVX, one block of four vectors
// at the baseline), which leaves the registers enough for the rest.
constexpr std::size_t kBlocks = kWidth / 2;

// r = x[i …] − c − Σ_j φ[j]·x[i − L[j] …] for B blocks from i, each lag in
// turn, then added to the sums block by block, in the order of i.
template <std::size_t B>
[[gnu::always_inline]] inline void residual_blocks(const float* x, std::size_t i, const double* phi,
                                                   const int* L, int np, double c, double* e,
                                                   Lanes& acc) {
  Lanes r[B];
  unrolled<B>([&](auto k) {
    load(r[k], x + i + kLanes * k);
    unrolled<kParts>([&](auto q) { r[k].v[q] -= c; });
  });
  for (int j = 0; j < np; ++j) {
    const double f = phi[j];
    const float* xl = x + i - L[j];
    unrolled<B>([&](auto k) {
      Lanes b;
      load(b, xl + kLanes * k);
      unrolled<kParts>([&](auto q) { r[k].v[q] -= f * b.v[q]; });
    });
  }
  unrolled<B>([&](auto k) {
    store(e + i + kLanes * k, r[k]);
    add_product(acc, r[k], r[k]);
  });
}

template <>
double ar_residuals_at<kKernelLevel>(const float* x, std::size_t m, const double* phi, const int* L,
                                     int np, double c, double* e) {
  Lanes acc = zero();
  std::size_t i = 0;
  for (; i + kLanes * kBlocks <= body_of(m); i += kLanes * kBlocks)
    residual_blocks<kBlocks>(x, i, phi, L, np, c, e, acc);
  for (; i < body_of(m); i += kLanes) residual_blocks<1>(x, i, phi, L, np, c, e, acc);
  double tail = 0.0;
  for (i = body_of(m); i < m; ++i) {
    double r = x[i] - c;
    for (int j = 0; j < np; ++j) r -= phi[j] * x[i - L[j]];
    e[i] = r;
    tail += r * r;
  }
  return finish(acc, tail);
}

template <>
void burg_sums_at<kKernelLevel>(const double* f, const double* b, std::size_t n, std::size_t p,
                                double& num, double& den) {
  const double* ft = f + p;
  const double* bt = b + (p - 1);
  const std::size_t m = n - p;
  Lanes an = zero(), ad = zero();
  for (std::size_t i = 0; i < body_of(m); i += kLanes) {
    unrolled<kParts>([&](auto q) {
      Vec fv, bv;
      load(fv, ft + i + kWidth * q);
      load(bv, bt + i + kWidth * q);
      an.v[q] += fv * bv;
      ad.v[q] += fv * fv + bv * bv;
    });
  }
  double tn = 0.0, td = 0.0;
  for (std::size_t i = body_of(m); i < m; ++i) {
    tn += ft[i] * bt[i];
    td += ft[i] * ft[i] + bt[i] * bt[i];
  }
  num = finish(an, tn);
  den = finish(ad, td);
}

// At t, order p's backward error of t − 1 (which order p + 1's sums pair
// with fo[t]) is made again from order p − 1's, as the step before made it:
// bo[t−1] = b[t−2] − kp·f[t−1], the same operations, the same bits.
template <>
void burg_step_at<kKernelLevel>(const double* f, const double* b, double* fo, double* bo,
                                std::size_t n, std::size_t p, double kp, double& num, double& den) {
  fo[p] = f[p] - kp * b[p - 1];
  bo[p] = b[p - 1] - kp * f[p];
  const std::size_t s = p + 1, m = n - s;
  Lanes an = zero(), ad = zero();
  for (std::size_t i = 0; i < body_of(m); i += kLanes) {
    unrolled<kParts>([&](auto q) {
      const std::size_t t = s + i + kWidth * q;
      Vec f0, f1, b1, b2;
      load(f0, f + t);
      load(f1, f + t - 1);
      load(b1, b + t - 1);
      load(b2, b + t - 2);
      const Vec fn = f0 - kp * b1, bn = b1 - kp * f0, bs = b2 - kp * f1;
      std::memcpy(fo + t, &fn, sizeof fn);
      std::memcpy(bo + t, &bn, sizeof bn);
      an.v[q] += fn * bs;
      ad.v[q] += fn * fn + bs * bs;
    });
  }
  double tn = 0.0, td = 0.0;
  for (std::size_t t = s + body_of(m); t < n; ++t) {
    fo[t] = f[t] - kp * b[t - 1];
    bo[t] = b[t - 1] - kp * f[t];
    const double bs = b[t - 2] - kp * f[t - 1];
    tn += fo[t] * bs;
    td += fo[t] * fo[t] + bs * bs;
  }
  num = finish(an, tn);
  den = finish(ad, td);
}
