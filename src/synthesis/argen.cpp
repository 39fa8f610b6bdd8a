// argen: the AR(p) recursion (see argen.h).
#include "synthesis/argen.h"

#include <cassert>
#include <cstddef>

#include "units/clones.h"

// Every product here is of two single-precision values and therefore exact
// in double, so a multiply-add rounds exactly as the product and its
// addition do: fusing changes no bit. The processors that have the fused
// instruction use it, which shortens the chain from one value to the next.
__attribute__((FMA_CLONES optimize("fp-contract=fast")))
void argen(std::span<float> output, std::span<const float> innov, std::span<float> work,
           std::span<const float> a, float level, int p, int n, int nskip, int nextra, float sig,
           Unit& u) {
  if (p > kArgenMaxOrder) {
    u.free().a("p ").i(p).a(" ARGEN > 50");
    return;
  }
  const bool noisy = sig > 0.0f;
  const std::size_t s = static_cast<std::size_t>(noisy ? nskip : p);
  const std::size_t count = static_cast<std::size_t>(noisy ? n + nextra : nextra);
  const std::size_t order = static_cast<std::size_t>(p);
  assert(p >= 0 && nskip >= 0 && n >= 0 && nextra >= 0);
  assert(a.size() >= order && work.size() >= order + s + count && output.size() >= count);
  assert(!noisy || innov.size() >= s + count);

  // Each value waits for the one before it, so the terms are added oldest
  // first: the level and the innovation, then a(p)·work(t−p) … a(2)·
  // work(t−2), which are ready early, and a(1)·work(t−1) last, from a
  // register rather than from the value just stored. The chain from one
  // value to the next is then one product, one subtraction (one fused
  // multiply-add where there is one) and the rounding to single precision.
  const double a1 = order > 0 ? static_cast<double>(a[0]) : 0.0;
  double last = order > 0 ? static_cast<double>(work[order - 1]) : 0.0;
  for (std::size_t i = 0; i < s + count; ++i) {
    const std::size_t t = order + i;
    double sum = level;
    if (noisy) sum += static_cast<double>(sig) * static_cast<double>(innov[i]);
    for (std::size_t l = order; l >= 2; --l)
      sum -= static_cast<double>(a[l - 1]) * static_cast<double>(work[t - l]);
    if (order > 0) sum -= a1 * last;
    const float v = static_cast<float>(sum);
    work[t] = v;
    last = static_cast<double>(v);
  }
  for (std::size_t j = 0; j < count; ++j) output[j] = work[s + j];
}
