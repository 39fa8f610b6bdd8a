// Portmanteau whiteness test (see port.h).
#include "estimation/port.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "estimation/cdchi.h"
#include "estimation/lagsum.h"

int portlags(int m, float q) {
  return static_cast<int>(std::lround(std::pow(static_cast<float>(m), q)));
}

namespace {

// Lag origins per chunk: the chunk and the K values after it, as doubles,
// stay in the processor's first-level cache while every lag sweeps it.
constexpr int kPortTile = 2048;

}  // namespace

void port(std::span<const float> z, int m, float q, float& pval, Unit& u) {
  float Q = 0.0f;
  port(z, m, q, pval, Q, u);
}

void port(std::span<const float> z, int m, float q, float& pval, float& Q, Unit& u) {
  const int K = portlags(m, q);
  const float nu = static_cast<float>(K);
  pval = 1.0f;
  // Lags k >= m have no products.
  const int lags = std::max(0, std::min(K, m - 1));
  std::vector<double> S(static_cast<std::size_t>(lags), 0.0);
  // The tile is copied in before it is read: no fill.
  const auto w = std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(std::max(0, std::min(m, kPortTile + lags))));
  // A float product is exact in double, so S(k) differs from the plain
  // running sum only by the order of its additions.
  for (int t0 = 0; t0 < m && lags > 0; t0 += kPortTile) {
    const int t1 = std::min(m, t0 + kPortTile);
    const int hi = std::min(m, t1 + lags);
    std::copy(z.begin() + t0, z.begin() + hi, w.get());
    const std::size_t len = static_cast<std::size_t>(t1 - t0);
    const std::size_t avail = static_cast<std::size_t>(hi - t0);
    lagsums_of_floats(w.get(), len, avail, 1, lags, S.data());
  }
  double sum = 0.0;
  for (int k = 1; k <= lags; ++k) sum += S[k - 1] * S[k - 1] / (m - k);
  Q = static_cast<float>(sum);
  cdchi(Q, nu, pval, u);
  pval = 1.0f - pval;
}
