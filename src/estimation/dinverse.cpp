// Inverse from the Cholesky factor (see dinverse.h).
#include "estimation/dinverse.h"

#include <cstddef>

void dinverse(std::span<double> a, int n, std::span<const double> diag) {
  if (n <= 0) return;
  const std::size_t ld = static_cast<std::size_t>(n);
  auto at = [&](int i, int j) -> double& { return a[static_cast<std::size_t>(j) * ld + i]; };
  // L⁻¹ column by column: a(j, k) for k >= i still holds L(j, k) while
  // a(k, i) for k < j already holds the inverse's element.
  for (int i = 0; i < n; ++i) {
    at(i, i) = 1.0 / diag[i];
    for (int j = i + 1; j < n; ++j) {
      double sum = 0.0;
      for (int k = i; k < j; ++k) sum -= at(j, k) * at(k, i);
      at(j, i) = sum / diag[j];
    }
  }
  // (L⁻¹)ᵀ·L⁻¹; column i of L⁻¹ is not needed after step i, so its
  // diagonal element may be overwritten last.
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      double sum = 0.0;
      for (int k = j; k < n; ++k) sum += at(k, i) * at(k, j);
      at(i, j) = sum;
    }
    double sum = 0.0;
    for (int k = i; k < n; ++k) sum += at(k, i) * at(k, i);
    at(i, i) = sum;
  }
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) at(j, i) = at(i, j);
}
