// Descriptive statistics (see stat.h).
#include "estimation/stat.h"

#include <cmath>

namespace {

// Below this one-pass sum of squared deviations, S2 − m·S1 may have lost
// most of its digits to cancellation and a second pass is worth its cost.
constexpr double kSecondPassSS = 1.0e-5;

// Σ (x − m)², the cancellation-free form.
double twopass_ss(int n, std::span<const float> x, double m) {
  double ss = 0.0;
  for (int i = 0; i < n; ++i) {
    const double d = x[i] - m;
    ss += d * d;
  }
  return ss;
}

void zero_variance(double ss, float& sd, Unit& u) {
  u.free().a("Variance ").r(static_cast<float>(ss)).a(" in STAT = 0 & is set = -1");
  sd = -1.0f;
}

}  // namespace

void stat(int n, std::span<const float> x, float& mean, float& sd, float& skew, float& kurt,
          float& xmax, float& xmin, Unit& u) {
  float hi = x[0], lo = x[0];
  double s1 = 0.0, s2 = 0.0;
  for (int i = 0; i < n; ++i) {
    if (!(hi > x[i])) hi = x[i];
    if (lo > x[i]) lo = x[i];
    s1 += x[i];
    s2 += static_cast<double>(x[i]) * x[i];
  }
  xmax = hi;
  xmin = lo;
  const double m = s1 / n;
  mean = static_cast<float>(m);

  double ss = s2 - m * s1;
  if (ss <= 0.0) return zero_variance(ss, sd, u);
  if (ss <= kSecondPassSS) {
    ss = twopass_ss(n, x, m);
    // Constant up to rounding: the moments below would divide by zero.
    if (ss <= 0.0) return zero_variance(ss, sd, u);
  }
  const double sdd = std::sqrt(ss / (n - 1));
  sd = static_cast<float>(sdd);

  double s3 = 0.0, s4 = 0.0;
  for (int i = 0; i < n; ++i) {
    const double d = x[i] - m;
    const double d2 = d * d;
    s3 += d2 * d;
    s4 += d2 * d2;
  }
  const double sd2 = sdd * sdd;
  skew = static_cast<float>(s3 / (n * sd2 * sdd));
  kurt = static_cast<float>(s4 / (n * sd2 * sd2) - 3.0);
}
