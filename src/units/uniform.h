// Uniform: the program's uniform pseudo-random generator, values in [0, 1)
// as single precision.
//
// The engine is xoshiro256+ (Blackman and Vigna, "Scrambled linear
// pseudorandom number generators", 2018): four 64-bit words of state, a
// period of 2^256 − 1, a few shifts, rotations and one addition per value.
// Its weak lowest bits are never used: a value is the top 24 bits of an
// output times 2^-24, exactly representable as a float, so no value can
// round up to 1.0. A seed is spread over the state by splitmix64.
#pragma once

#include <cstdint>
#include <span>

class Uniform {
 public:
  Uniform() { seed(5489u); }
  void seed(std::uint64_t s);
  float draw() { return to_float(next(s_[0], s_[1], s_[2], s_[3])); }
  // Successive uniforms, the first element receiving the first; the state
  // stays in registers for the whole array.
  void fill(std::span<float> u);

 private:
  static float to_float(std::uint64_t r) { return static_cast<float>(r >> 40) * 0x1p-24f; }
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  static std::uint64_t next(std::uint64_t& s0, std::uint64_t& s1, std::uint64_t& s2,
                            std::uint64_t& s3) {
    const std::uint64_t result = s0 + s3;
    const std::uint64_t t = s1 << 17;
    s2 ^= s0;
    s3 ^= s1;
    s1 ^= s2;
    s0 ^= s3;
    s2 ^= t;
    s3 = rotl(s3, 45);
    return result;
  }

  std::uint64_t s_[4];
};

// Seed of run `run` of a job with seed `job`: the two mixed through the
// splitmix64 finaliser, so neighbouring runs and neighbouring job seeds get
// unrelated streams.
std::uint64_t run_seed(std::uint64_t job, int run);
std::uint64_t mix64(std::uint64_t z);
