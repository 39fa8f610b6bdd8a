// Portmanteau whiteness test (see port.h).
#include "estimation/port.h"

#include <cmath>
#include <cstddef>

#include "estimation/cdchi.h"

int portlags(int m, float q) {
  return static_cast<int>(std::lround(std::pow(static_cast<float>(m), q)));
}

namespace {

// S(k): the lag-k sum of products, in double.
double lagsum(std::span<const float> z, int m, int k) {
  double s = 0.0;
  for (int i = 0; i + k < m; ++i) s += static_cast<double>(z[i]) * z[i + k];
  return s;
}

}  // namespace

void port(std::span<const float> z, int m, float q, float& pval, Unit& u) {
  float Q = 0.0f;
  port(z, m, q, pval, Q, u);
}

void port(std::span<const float> z, int m, float q, float& pval, float& Q, Unit& u) {
  const int K = portlags(m, q);
  const float nu = static_cast<float>(K);
  pval = 1.0f;
  double sum = 0.0;
  for (int k = 1; k <= K && k < m; ++k) {
    const double s = lagsum(z, m, k);
    sum += s * s / (m - k);
  }
  Q = static_cast<float>(sum);
  cdchi(Q, nu, pval, u);
  pval = 1.0f - pval;
}
