// argen: the AR(p) recursion (see argen.h).
#include "synthesis/argen.h"

#include <cassert>
#include <cstddef>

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

  for (std::size_t i = 0; i < s + count; ++i) {
    const std::size_t t = order + i;
    double sum = level;
    for (std::size_t l = 1; l <= order; ++l)
      sum -= static_cast<double>(a[l - 1]) * static_cast<double>(work[t - l]);
    if (noisy) sum += static_cast<double>(sig) * static_cast<double>(innov[i]);
    work[t] = static_cast<float>(sum);
  }
  for (std::size_t j = 0; j < count; ++j) output[j] = work[s + j];
}
