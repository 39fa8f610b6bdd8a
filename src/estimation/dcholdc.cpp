// Cholesky factorisation (see dcholdc.h).
#include "estimation/dcholdc.h"

#include <cmath>
#include <cstddef>

void dcholdc(std::span<double> a, int n, std::span<double> diag, int& ier) {
  ier = 0;
  if (n <= 0) return;
  const std::size_t ld = static_cast<std::size_t>(n);
  auto at = [&](int i, int j) -> double& { return a[static_cast<std::size_t>(j) * ld + i]; };
  for (int i = 0; i < n; ++i) {
    for (int j = i; j < n; ++j) {
      double sum = at(i, j);
      // Row i and row j of L so far live in the strict lower triangle.
      for (int k = i - 1; k >= 0; --k) sum -= at(i, k) * at(j, k);
      if (j == i) {
        if (sum <= 0.0) {
          ier = 1;
          return;
        }
        diag[i] = std::sqrt(sum);
      } else {
        at(j, i) = sum / diag[i];
      }
    }
  }
}
