// polycof: coefficients of the monic polynomial with given roots; layout:
// the roots of a simulated AR or MA model laid out from its largest root
// magnitude and first root frequency.
//
// Sign convention: a[0 .. m-1] hold a(1 .. m) of
//   P(z) = (z - root(1)) ... (z - root(m)) = z^m + a(1) z^(m-1) + ... + a(m),
// so the AR recursion is x(t) = -a(1) x(t-1) - ... - a(m) x(t-m) + noise and
// the regression coefficients are phi(j) = -a(j), the opposite sign.
#pragma once

#include <complex>
#include <span>

#include "units/unit.h"

// Marks a real root in the angle array: its period 2*pi/kRealRootAngle
// prints as zero.
inline constexpr double kRealRootAngle = 1e27;

// polycof(root, m, a, u): multiplies out P(z) from root[0 .. m-1] (0-based:
// root[k-1] is root(k)) in complex double arithmetic, in the order of the
// list, and stores the real parts of its coefficients, rounded to single
// precision, in a[0 .. m-1] (a[j-1] = a(j)); the imaginary parts, zero up to
// rounding for a conjugate-paired list, are dropped. a[m] and beyond are not
// touched. Needs m >= 2, root.size() >= m and a.size() >= m.
// Failures, nothing returned, a unchanged:
//   m < 2: three records to u: an empty record, 7 blanks and
//     "The number of roots must be greater than 1", an empty record;
//   work space not available: free-format record
//     "Unable to allocate work space in polycof".
void polycof(std::span<const std::complex<double>> root, int m, std::span<float> a, Unit& u);

// layout(m, rmag, rfreq, mag, freq, root, a, u): the roots of a model of
// order m (the AR order p or the MA order q; 0 .. 20 in a run), all in
// double precision, 0-based (element k-1 holds the k-th root):
//   m >= 2: h = m / 2 conjugate pairs; for k = 1 .. h
//     mag(k) = mag(k+h) = rmag (1 - (k-1) / (0.75 m)),
//     freq(k) = freq(k+h) = 2 pi rfreq / k      (an angle in radians, not a
//                                                frequency),
//     root(k) = mag(k) e^(-i freq(k)), root(k+h) its conjugate;
//     odd m: one real root root(m) = mag(h)/3 with freq(m) = kRealRootAngle;
//     then polycof(root, m, a, u) fills a[0 .. m-1].
//   m = 1: a[0] = -rmag, mag[0] = freq[0] = 0; root and u are not touched.
//   m <= 0: nothing is done.
// rmag > 0 (at most 1 for a stationary AR model), 0 < rfreq <= 0.5 in cycles
// per sample. mag, freq and root need m values, a needs m values.
// Messages: those of polycof only.
void layout(int m, float rmag, float rfreq, std::span<double> mag, std::span<double> freq,
            std::span<std::complex<double>> root, std::span<float> a, Unit& u);
