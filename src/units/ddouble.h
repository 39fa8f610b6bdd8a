// ddouble: double-double arithmetic. A value is the unevaluated sum hi + lo
// of two doubles with |lo| <= ulp(hi)/2, so hi is the value rounded to the
// nearest double; sums and products carry about 106 significant bits
// (Dekker, A floating-point technique for extending the available
// precision, Numer. Math. 18, 1971; Hida, Li & Bailey, Algorithms for
// quad-double precision floating point arithmetic, ARITH-15, 2001).
//
// Every operation is plain IEEE-754 double arithmetic with round to
// nearest, products split by Dekker's method rather than taken with a fused
// multiply-add, so a result has the same bits on every architecture. That
// holds only where a multiply and the addition after it are not contracted
// into one rounding: the build compiles every file without contraction
// (-ffp-contract=off) except the kernel files, which must not include this
// header. Dekker's split overflows for |a| above about 2^996; the values
// it is used for here are far smaller.
#pragma once

struct Ddouble {
  double hi = 0.0;
  double lo = 0.0;
};

// s + e = a + b exactly, s = fl(a + b) (Knuth's two-sum).
inline Ddouble dd_two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// The same when |a| >= |b| (or a = 0), in three operations.
inline Ddouble dd_fast_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a = hi + lo exactly, each half with at most 26 significant bits, so the
// product of two halves is exact in double (Dekker's split, 2^27 + 1).
inline Ddouble dd_split(double a) {
  const double c = 134217729.0 * a;
  const double hi = c - (c - a);
  return {hi, a - hi};
}

// p + e = a·b exactly, p = fl(a·b) (Dekker's product).
inline Ddouble dd_two_prod(double a, double b) {
  const double p = a * b;
  const Ddouble x = dd_split(a), y = dd_split(b);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

inline Ddouble operator-(Ddouble a) { return {-a.hi, -a.lo}; }

inline Ddouble operator+(Ddouble a, Ddouble b) {
  Ddouble s = dd_two_sum(a.hi, b.hi);
  const Ddouble t = dd_two_sum(a.lo, b.lo);
  s = dd_fast_two_sum(s.hi, s.lo + t.hi);
  return dd_fast_two_sum(s.hi, s.lo + t.lo);
}

inline Ddouble operator-(Ddouble a, Ddouble b) { return a + (-b); }

inline Ddouble operator*(Ddouble a, Ddouble b) {
  const Ddouble p = dd_two_prod(a.hi, b.hi);
  return dd_fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// A double-double times a double (a float widened, say).
inline Ddouble operator*(Ddouble a, double b) {
  const Ddouble p = dd_two_prod(a.hi, b);
  return dd_fast_two_sum(p.hi, p.lo + a.lo * b);
}

// Long division: three quotient digits, each corrected by the remainder.
inline Ddouble operator/(Ddouble a, Ddouble b) {
  const double q1 = a.hi / b.hi;
  Ddouble r = a - b * q1;
  const double q2 = r.hi / b.hi;
  r = r - b * q2;
  const double q3 = r.hi / b.hi;
  return dd_fast_two_sum(q1, q2) + Ddouble{q3, 0.0};
}

// A running sum of many double-doubles: the leading sum and the sum of its
// rounding errors and low parts are kept apart (Ogita, Rump & Oishi,
// Accurate sum and dot product, SIAM J. Sci. Comput. 26, 2005, Sum2), so
// each term costs one two-sum on the chain from term to term instead of a
// whole double-double addition. For n terms of one sign the result is
// within about n·2^-106 of the sum, relatively.
struct DdSum {
  double s = 0.0;
  double c = 0.0;
  void add(Ddouble v) {
    const Ddouble q = dd_two_sum(s, v.hi);
    s = q.hi;
    c += q.lo + v.lo;
  }
  Ddouble value() const { return dd_fast_two_sum(s, c); }
};
