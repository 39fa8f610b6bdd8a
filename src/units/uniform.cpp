// The uniform generator's seeding and array fill, and seed mixing (see
// uniform.h).
#include "units/uniform.h"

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

void Uniform::fill(std::span<float> u) {
  std::uint64_t s0 = s_[0], s1 = s_[1], s2 = s_[2], s3 = s_[3];
  for (float& v : u) v = to_float(next(s0, s1, s2, s3));
  s_[0] = s0;
  s_[1] = s1;
  s_[2] = s2;
  s_[3] = s3;
}
