// The uniform generator's seeding and array fill, and seed mixing (see
// uniform.h).
#include "units/uniform.h"

#include <cstring>

std::uint64_t mix64(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::uint64_t run_seed(std::uint64_t job, int run) {
  return mix64(mix64(job) ^ static_cast<std::uint64_t>(static_cast<std::uint32_t>(run)));
}

// The state words are four successive outputs of splitmix64 started at s;
// splitmix64 is a bijection, so at most one of them is zero and the state
// is never all zero, the one state the engine must avoid.
void Uniform::seed(std::uint64_t s) {
  for (int i = 0; i < 4; ++i) s_[i] = mix64(s + static_cast<std::uint64_t>(i) * 0x9e3779b97f4a7c15ULL);
}

// The top 24 bits of each output are stored first as integers in the
// array's own storage and converted to floats in a second pass, which the
// compiler vectorises; both steps are exact, so the values are those of
// to_float.
void Uniform::fill(std::span<float> u) {
  static_assert(sizeof(std::uint32_t) == sizeof(float));
  std::uint64_t s0 = s_[0], s1 = s_[1], s2 = s_[2], s3 = s_[3];
  for (float& v : u) {
    const auto bits = static_cast<std::uint32_t>(next(s0, s1, s2, s3) >> 40);
    std::memcpy(&v, &bits, sizeof v);
  }
  s_[0] = s0;
  s_[1] = s1;
  s_[2] = s2;
  s_[3] = s3;
  for (float& v : u) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    v = static_cast<float>(static_cast<std::int32_t>(bits)) * 0x1p-24f;
  }
}
