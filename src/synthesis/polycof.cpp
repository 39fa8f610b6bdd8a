// polycof and the root layout of a simulated model (see polycof.h).
#include "synthesis/polycof.h"

#include <cassert>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "units/workspace.h"

namespace {

using cplx = std::complex<double>;

// Full circle: angle = kTwoPi * frequency in cycles per sample.
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// The magnitudes of the pairs fall linearly by 1/(0.75 m) per pair, so the
// last pair of an order-20 model keeps 0.4 of the largest magnitude.
constexpr double kFallSpan = 0.75;
// The real root of an odd order has a third of the last pair's magnitude.
constexpr double kRealRootShare = 3.0;
// Width of the indent of the "too few roots" message.
constexpr int kMessageIndent = 7;

// Obtains the two coefficient vectors x(0 .. m), y(0 .. m); false when the
// free store refuses them.
bool obtain_vectors(std::vector<cplx>& x, std::vector<cplx>& y, int m) {
  return obtain([&] {
    x.resize(static_cast<std::size_t>(m) + 1);
    y.resize(static_cast<std::size_t>(m) + 1);
  });
}

}  // namespace

void polycof(std::span<const cplx> root, int m, std::span<float> a, Unit& u) {
  if (m < 2) {
    u.empty();
    u.rec().x(kMessageIndent).a("The number of roots must be greater than 1");
    u.empty();
    return;
  }
  assert(root.size() >= static_cast<std::size_t>(m) && a.size() >= static_cast<std::size_t>(m));
  std::vector<cplx> x, y;
  if (!obtain_vectors(x, y, m)) {
    u.free().a("Unable to allocate work space in polycof");
    return;
  }
  // x(j) is the coefficient of z^(i-j) of the product of the first i
  // factors; multiplying by (z - root(i)) shifts and subtracts.
  x[0] = 1.0;
  x[1] = -root[0];
  for (int i = 2; i <= m; ++i) {
    const cplx r = root[i - 1];
    for (int j = 1; j <= i - 1; ++j) y[j] = x[j] - r * x[j - 1];
    y[i] = -r * x[i - 1];
    for (int j = 1; j <= i; ++j) {
      x[j] = y[j];
      a[j - 1] = static_cast<float>(y[j].real());
    }
  }
}

void layout(int m, float rmag, float rfreq, std::span<double> mag, std::span<double> freq,
            std::span<cplx> root, std::span<float> a, Unit& u) {
  if (m <= 0) return;
  [[maybe_unused]] const std::size_t size = static_cast<std::size_t>(m);
  assert(mag.size() >= size && freq.size() >= size && a.size() >= size);
  if (m == 1) {
    a[0] = -rmag;
    mag[0] = 0.0;
    freq[0] = 0.0;
    return;
  }
  assert(root.size() >= size);
  const int h = m / 2;
  for (int k = 1; k <= h; ++k) {
    double r = rmag * (1.0 - (k - 1) / (kFallSpan * m));
    double theta = kTwoPi * rfreq / k;
    mag[k - 1] = mag[k + h - 1] = r;
    freq[k - 1] = freq[k + h - 1] = theta;
    root[k - 1] = cplx(r * std::cos(theta), -r * std::sin(theta));
    root[k + h - 1] = std::conj(root[k - 1]);
  }
  if (m % 2 == 1) {
    mag[m - 1] = mag[h - 1] / kRealRootShare;
    freq[m - 1] = kRealRootAngle;
    root[m - 1] = cplx(mag[m - 1], 0.0);
  }
  polycof(root, m, a, u);
}
