// Seed mixing for the uniform generator (see uniform.h).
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
