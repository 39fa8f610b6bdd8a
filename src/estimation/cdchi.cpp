// Chi-square distribution function and incomplete gamma function
// (see cdchi.h).
#include "estimation/cdchi.h"

#include <cmath>
#include <limits>

namespace {

// Below this a chi-square argument or probability counts as 0, and degrees
// of freedom as none: the float 1e-4 (9.9999997e-5), the same in every test.
constexpr float kChiTiny = 1.0e-4f;
// With no degrees of freedom the tail e^(−x/2) is taken as negligible
// (below 1.7e-5) beyond x/2 = 11, and the probability as 1.
constexpr float kHalfXMax = 11.0f;
// Relative accuracy of the series and the continued fraction: the float
// 3e-7 (3.0000001e-7), about the precision of the single-precision result.
constexpr double kEps = 3.0e-7f;
// Number near the smallest representable, guarding the Lentz recurrences
// against a division by zero: the float 1e-30 (1.0000000031710769e-30).
constexpr double kFpmin = 1.0e-30f;
// Iteration cap of both gser and gcf; reaching it is a failure. The
// degrees of freedom met here (1 and a few dozen) need far fewer steps.
constexpr int kGammaItmax = 1000;

// The common factor e^(−x)·x^a/Γ(a) of both representations.
double prefactor(double a, double x, double gln) {
  return std::exp(-x + a * std::log(x) - gln);
}

}  // namespace

double gammln(double x) {
  static constexpr double kCof[6] = {76.18009172947146,     -86.50532032941678,
                                     24.01409824083091,     -1.231739572450155,
                                     0.001208650973866179, -5.395239384953e-6};
  static constexpr double kSeries0 = 1.000000000190015;
  static constexpr double kSqrt2Pi = 2.5066282746310005;
  static constexpr double kGammaShift = 5.5;  // γ + 1/2 with γ = 5
  double tmp = x + kGammaShift;
  tmp = (x + 0.5) * std::log(tmp) - tmp;
  double ser = kSeries0;
  for (int j = 0; j < 6; ++j) ser += kCof[j] / (x + (j + 1));
  return tmp + std::log(kSqrt2Pi * ser / x);
}

bool gser(double& gamser, float a, float x, double& gln, Unit& u) {
  if (x <= 0.0f) {
    if (x < 0.0f) {
      u.free().a("x < 0 in gser");
      return false;
    }
    gamser = 0.0;
    return true;
  }
  const double ad = a, xd = x;
  gln = gammln(ad);
  double ap = ad;
  double del = 1.0 / ad;
  double sum = del;
  for (int n = 1; n <= kGammaItmax; ++n) {
    ap += 1.0;
    del *= xd / ap;
    sum += del;
    if (std::fabs(del) < std::fabs(sum) * kEps) {
      gamser = sum * prefactor(ad, xd, gln);
      return true;
    }
  }
  u.free().a("a = ").r(a).a(" too large, ITMAX too small in gser");
  return false;
}

bool gcf(double& gammcf, float a, float x, double& gln, Unit& u) {
  const double ad = a, xd = x;
  gln = gammln(ad);
  double b = xd + 1.0 - ad;
  double c = 1.0 / kFpmin;
  double d = 1.0 / b;
  double h = d;
  for (int i = 1; i <= kGammaItmax; ++i) {
    const double an = -i * (i - ad);
    b += 2.0;
    d = an * d + b;
    if (std::fabs(d) < kFpmin) d = kFpmin;
    c = b + an / c;
    if (std::fabs(c) < kFpmin) c = kFpmin;
    d = 1.0 / d;
    const double del = d * c;
    h *= del;
    if (std::fabs(del - 1.0) < kEps) {
      gammcf = prefactor(ad, xd, gln) * h;
      return true;
    }
  }
  u.free().a("a = ").r(a).a(" too large, ITMAX too small in gcf");
  return false;
}

float gammp(float a, float x, Unit& u) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  if (x < 0.0f || a <= 0.0f) {
    u.free().a("Bad argument in gammp");
    return kNaN;
  }
  // An infinite statistic (a t value over a zero standard error) lies
  // beyond every quantile; the continued fraction would only produce NaN.
  if (std::isinf(x)) return 1.0f;
  double gln = 0.0;
  // The series converges quickly below a + 1, the continued fraction above.
  if (x < a + 1.0f) {
    double gamser = 0.0;
    return gser(gamser, a, x, gln, u) ? static_cast<float>(gamser) : kNaN;
  }
  double gammcf = 0.0;
  return gcf(gammcf, a, x, gln, u) ? static_cast<float>(1.0 - gammcf) : kNaN;
}

void cdchi(float x, float df, float& prob, Unit& u) {
  if (x < 0.0f) {
    u.free().a("x in cdchi ").r(x).a(" is not positive");
    return;
  }
  if (x < kChiTiny) {
    prob = 0.0f;
    return;
  }
  if (df < 0.0f) {
    u.free().a("df ").r(df).a(" value is not positive in call to cdchi");
    return;
  }
  const float half = x / 2.0f;
  if (df < kChiTiny) {
    prob = half <= kHalfXMax ? 1.0f - static_cast<float>(std::exp(-static_cast<double>(half)))
                             : 1.0f;
    return;
  }
  prob = gammp(df / 2.0f, half, u);
  if (prob < kChiTiny) prob = 0.0f;
}
