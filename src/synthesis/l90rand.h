// l90rand: random innovations of one of seven distributions, built from the
// platform's uniform generator; and the per-value transformations it uses.
#pragma once

#include <cstdint>
#include <span>

#include "units/uniform.h"
#include "units/unit.h"

// Fixed seed of a reseed with flag 'y'.
inline constexpr std::uint64_t kL90randSeed = 1234567;

// l90rand(n, x, code, reseed, rng, u): fill x[0 .. n-1] with n innovations
// (x[i-1] is the i-th value drawn) of distribution `code`:
//   'g' standard normal, polar method            mean 0, variance 1
//   'l' exp of a standard normal (log normal)    mean e^0.5, variance e(e-1)
//   'u' uniform on [-1.7320508, 1.7320508)       mean 0, variance 1
//   'e' unit exponential minus 1                 mean 0, variance 1
//   'd' Laplace with scale 1/sqrt(2)             mean 0, variance 1
//   's' 10 times a uniform with probability 0.01, else 0 (sparse spikes)
//   'r' nothing is drawn, x is left as it is
// Values are single precision; logarithms, square roots and exponentials
// behind them are taken in double and rounded once.
// With reseed == 'y' the generator is first reseeded with kL90randSeed (this
// happens before the code is checked); any other flag draws from the
// generator's current state.
// Consumption of uniforms, which fixes the values for a given generator
// state: 'g' and 'l' two per attempt (U1 then U2), value after value; 'u' and
// 'e' n in one fill; 'd' and 's' n in one fill, then one per value in
// ascending order.
// n <= 0: nothing is drawn and x is untouched. x must hold at least n values.
// Failures, each one free-format record to u, x unchanged, nothing returned:
//   an unknown code: "Control character in L90RAND is incorrect " + code;
//   the work pair of 'g'/'l' not available:
//     "Unable to allocate work space for w in L90rand".
void l90rand(int n, std::span<float> x, char code, char reseed, Uniform& rng, Unit& u);

// The transformations of single uniforms (values in [0, 1)) into one
// innovation each, exactly as l90rand applies them; exposed so that a test
// can feed exact uniforms such as 0 or 0.5.
namespace l90rand_step {

// One attempt of the polar method on the uniforms u1, u2: with
// V = 2(U - 0.5) and S = V1^2 + V2^2 (double), accepted when 0 < S < 1, and
// then value = sqrt(-2 ln S / S) (V1 + V2) / sqrt(2), the sum of the two
// normal deviates of the pair divided by sqrt(2), so one standard normal per
// accepted pair. Returns false (value untouched) for a rejected attempt.
// Source: Knuth, TAOCP vol. 2, 3.4.1, Algorithm P (polar method).
bool polar(float u1, float u2, float& value);

// Code 'u': (u - 0.5) * 2 * 1.7320508, sqrt(3) rounded to single precision
// before it is doubled; the result lies in [-1.7320508, 1.7320508).
float uniform(float u);

// Code 'e': -ln(max(u, 1e-16f)) - 1; at most about 35.841 (u = 0).
float exponential(float u);

// Code 'd': with the magnitude uniform u floored at 1e-16f and the sign
// uniform v: -ln(u)/sqrt(2) (positive) when v > 0.5, ln(u)/sqrt(2)
// (negative, also at v = 0.5 exactly) otherwise; |value| <= about 26.051.
float laplace(float u, float v);

// Code 's': 10 * u when v <= 0.01f (the float 0.0099999998), else 0.
float spike(float u, float v);

}  // namespace l90rand_step
