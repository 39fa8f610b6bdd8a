// l90rand: random innovations from the uniform generator (see l90rand.h).
#include "synthesis/l90rand.h"

#include <cassert>
#include <cmath>
#include <new>
#include <numbers>
#include <string_view>
#include <vector>

#include "units/workspace.h"

namespace {

// Floor of a uniform before its logarithm, so that ln 0 is never taken; as a
// single-precision constant, which is what the floored value is compared with.
constexpr float kTiny = 1e-16f;
// sqrt(3) rounded to single precision: (u - 0.5) * 2 sqrt(3) has variance 1.
constexpr float kSqrt3 = 1.7320508f;
// Probability of a spike of code 's', as a single-precision constant.
constexpr float kSpikeChance = 0.01f;
// Height factor of a spike of code 's'.
constexpr float kSpikeScale = 10.0f;
// The work pair of the polar method holds the two uniforms of one attempt.
constexpr std::size_t kPair = 2;

// Obtains the work pair; false when the free store refuses it.
bool obtain_pair(std::vector<float>& w) {
  return obtain([&] { w.resize(kPair); });
}

// Codes 'g' and 'l'; false when the work pair is not available.
bool gaussian(std::span<float> x, bool lognormal, Uniform& rng) {
  std::vector<float> w;
  if (!obtain_pair(w)) return false;
  for (float& v : x) {
    do rng.fill(w);
    while (!l90rand_step::polar(w[0], w[1], v));
  }
  // Exponentiated only once all gaussian values exist, from their stored
  // single-precision values.
  if (lognormal)
    for (float& v : x) v = static_cast<float>(std::exp(static_cast<double>(v)));
  return true;
}

bool known(char code) {
  return std::string_view("gluedsr").find(code) != std::string_view::npos;
}

}  // namespace

namespace l90rand_step {

bool polar(float u1, float u2, float& value) {
  double v1 = 2.0 * (static_cast<double>(u1) - 0.5);
  double v2 = 2.0 * (static_cast<double>(u2) - 0.5);
  double s = v1 * v1 + v2 * v2;
  // S = 0 would take ln 0, S >= 1 lies outside the unit disc.
  if (!(s > 0.0 && s < 1.0)) return false;
  value = static_cast<float>(std::sqrt(-2.0 * std::log(s) / s) * (v1 + v2) /
                             std::numbers::sqrt2);
  return true;
}

float uniform(float u) { return (u - 0.5f) * (2.0f * kSqrt3); }

float exponential(float u) {
  if (u < kTiny) u = kTiny;
  return static_cast<float>(-std::log(static_cast<double>(u)) - 1.0);
}

float laplace(float u, float v) {
  if (u < kTiny) u = kTiny;
  double l = std::log(static_cast<double>(u)) / std::numbers::sqrt2;
  return static_cast<float>(v > 0.5f ? -l : l);
}

float spike(float u, float v) { return v <= kSpikeChance ? kSpikeScale * u : 0.0f; }

}  // namespace l90rand_step

void l90rand(int n, std::span<float> x, char code, char reseed, Uniform& rng, Unit& u) {
  if (reseed == 'y') rng.seed(kL90randSeed);
  if (!known(code)) {
    u.free().a("Control character in L90RAND is incorrect ").a(std::string_view(&code, 1));
    return;
  }
  if (code == 'r') return;
  std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  assert(x.size() >= count);
  std::span<float> v = x.first(count);
  switch (code) {
    case 'g':
    case 'l':
      if (!gaussian(v, code == 'l', rng))
        u.free().a("Unable to allocate work space for w in L90rand");
      return;
    case 'u':
      rng.fill(v);
      for (float& t : v) t = l90rand_step::uniform(t);
      return;
    case 'e':
      rng.fill(v);
      for (float& t : v) t = l90rand_step::exponential(t);
      return;
    case 'd':
      rng.fill(v);
      for (float& t : v) t = l90rand_step::laplace(t, rng.draw());
      return;
    case 's':
      rng.fill(v);
      for (float& t : v) t = l90rand_step::spike(t, rng.draw());
      return;
  }
}
