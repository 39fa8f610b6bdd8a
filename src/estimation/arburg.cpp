// Burg's partial autocorrelations (see arburg.h).
#include "estimation/arburg.h"

#include <utility>

#include "estimation/arsums.h"

bool arburg(std::span<const float> x, int n, int k, std::vector<double>& kappa, double& m) {
  const std::size_t len = static_cast<std::size_t>(n);
  m = sum_of(x.data(), len) / n;
  // The errors of the order in hand in f and b, the next order's made into
  // fo and bo, which then take their place.
  std::vector<double> f(len), b(len), fo(len), bo(len);
  for (std::size_t t = 0; t < len; ++t) f[t] = b[t] = x[t] - m;
  kappa.assign(k, 0.0);
  double num = 0.0, den = 0.0;
  burg_sums(f.data(), b.data(), len, 1, num, den);
  for (int p = 1; p <= k; ++p) {
    if (!(den > 0)) return false;
    const double kp = 2.0 * num / den;
    kappa[p - 1] = kp;
    if (p == k) break;
    burg_step(f.data(), b.data(), fo.data(), bo.data(), len, static_cast<std::size_t>(p), kp, num, den);
    std::swap(f, fo);
    std::swap(b, bo);
  }
  return true;
}

bool arburg_serial(std::span<const float> x, int n, int k, std::vector<double>& kappa, double& m) {
  double sum = 0.0;
  for (int t = 0; t < n; ++t) sum += x[t];
  m = sum / n;
  std::vector<double> f(n), b(n);
  for (int t = 0; t < n; ++t) f[t] = b[t] = x[t] - m;
  kappa.assign(k, 0.0);
  for (int p = 1; p <= k; ++p) {
    double num = 0.0, den = 0.0;
    for (int t = p; t < n; ++t) {
      num += f[t] * b[t - 1];
      den += f[t] * f[t] + b[t - 1] * b[t - 1];
    }
    if (!(den > 0)) return false;
    const double kp = 2.0 * num / den;
    kappa[p - 1] = kp;
    // Downwards, so that b(t−1) is still of the previous order.
    for (int t = n - 1; t >= p; --t) {
      const double ft = f[t];
      f[t] = ft - kp * b[t - 1];
      b[t] = b[t - 1] - kp * ft;
    }
  }
  return true;
}
