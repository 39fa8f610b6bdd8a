// Uniform: the program's uniform pseudo-random generator, values in [0, 1)
// as single precision.
//
// The engine is the 64-bit Mersenne twister; a value is its top 24 bits
// times 2^-24, exactly representable as a float, so no value can round up
// to 1.0.
#pragma once

#include <cstdint>
#include <random>
#include <span>

class Uniform {
 public:
  Uniform() = default;
  void seed(std::uint64_t s) { engine_.seed(s); }
  float draw() { return static_cast<float>(engine_() >> 40) * 0x1p-24f; }
  // Successive uniforms, the first element receiving the first.
  void fill(std::span<float> u) {
    for (float& v : u) v = draw();
  }

 private:
  std::mt19937_64 engine_{5489u};
};

// Seed of run `run` of a job with seed `job`: the two mixed through the
// splitmix64 finaliser, so neighbouring runs and neighbouring job seeds get
// unrelated streams.
std::uint64_t run_seed(std::uint64_t job, int run);
std::uint64_t mix64(std::uint64_t z);
