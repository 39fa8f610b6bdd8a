// Cholesky solve (see dcholsl.h).
#include "estimation/dcholsl.h"

#include <cstddef>

void dcholsl(std::span<const double> a, int n, std::span<const double> diag,
             std::span<const double> b, std::span<double> x) {
  if (n <= 0) return;
  const std::size_t ld = static_cast<std::size_t>(n);
  auto at = [&](int i, int j) { return a[static_cast<std::size_t>(j) * ld + i]; };
  for (int i = 0; i < n; ++i) {
    double sum = b[i];
    for (int k = i - 1; k >= 0; --k) sum -= at(i, k) * x[k];
    x[i] = sum / diag[i];
  }
  for (int i = n - 1; i >= 0; --i) {
    double sum = x[i];
    for (int k = i + 1; k < n; ++k) sum -= at(k, i) * x[k];
    x[i] = sum / diag[i];
  }
}
