// Field forms of the formatted records (see fields.h).
#include "units/fields.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

namespace {

// Longest digit string any form needs: the largest double has 309 digits
// before the point, so fixed notation with up to 40 decimals fits.
constexpr int kDigitBuffer = 400;
// The fixed branch of G leaves the 4 columns of an exponent blank.
constexpr int kExponentColumns = 4;
// Significant digits of a free-format real.
constexpr int kFreeDigits = 9;
// Room for the longest shortest-form text of a double ("-2.2250738585072014e-308").
constexpr int kShortestText = 32;

template <class T>
void shortest(std::string& s, T v) {
  // to_chars writes "nan", "-nan", "inf" and "-inf"; one spelling of NaN is enough.
  if (std::isnan(v)) {
    s += "nan";
    return;
  }
  char buf[kShortestText];
  auto [end, ec] = std::to_chars(buf, buf + kShortestText, v);
  s.append(buf, end);
}

// Appends sign and digits right-aligned in w columns and returns true, or
// appends nothing and returns false when they do not fit. The 0 of "0.ddd"
// is left out when only that makes the number fit; a "0." with no digit
// after the point keeps it, as the field's only digit.
bool put_number(std::string& s, bool neg, std::string_view digits, int w) {
  if (digits.size() > 2 && digits[0] == '0' && digits[1] == '.' &&
      static_cast<int>(digits.size()) + neg > w)
    digits.remove_prefix(1);
  int total = static_cast<int>(digits.size()) + neg;
  if (digits.empty() || total > w) return false;
  s.append(static_cast<size_t>(w - total), ' ');
  if (neg) s.push_back('-');
  s.append(digits);
  return true;
}

void put_number_or_stars(std::string& s, bool neg, std::string_view digits, int w) {
  if (!put_number(s, neg, digits, w)) put_stars(s, w);
}

// NaN and infinities print as words; returns false for a finite value.
bool put_nonfinite(std::string& s, double v, int w) {
  if (std::isnan(v)) {
    put_number_or_stars(s, false, "NaN", w);
    return true;
  }
  if (std::isinf(v)) {
    put_number_or_stars(s, v < 0, "Inf", w);
    return true;
  }
  return false;
}

// Powers of ten that are exact in double.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxQuickDecimals = 22;
// Largest a·10^d the quick route takes: below it the product's spacing is at
// most 1/2 and the integer nearest it has at most 16 digits.
constexpr double kQuickLimit = 0x1p52;
// The quick route leaves a·10^d to to_chars when it lies this close to a
// half, where the rounding error of the test itself could decide a tie.
constexpr double kNearHalf = 0.4999;

// hi + lo = a·b exactly, by splitting both factors into halves of 26 bits
// whose products are exact (Dekker); no fused multiply-add needed.
void exact_product(double a, double b, double& hi, double& lo) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double ca = kSplit * a, cb = kSplit * b;
  const double ah = ca - (ca - a), al = a - ah;
  const double bh = cb - (cb - b), bl = b - bh;
  hi = a * b;
  lo = ((ah * bh - hi) + ah * bl + al * bh) + al * bl;
}

// The digits of fixed_digits by integer arithmetic, for the usual case:
// N, the integer nearest a·10^d, comes from the exact product, and its
// digits with the point put before the last d are the correctly rounded
// result. Empty (the caller then uses to_chars) when d is above 22, when
// a·10^d reaches 2^52 or is not a number, or when it lies near a half.
std::string_view quick_fixed_digits(char* buf, double a, int d) {
  if (d < 0 || d > kMaxQuickDecimals) return {};
  double hi = 0.0, lo = 0.0;
  exact_product(a, kPow10[d], hi, lo);
  if (!(hi < kQuickLimit)) return {};
  const double r = std::nearbyint(hi);
  // hi - r is exact (both lie within 1/2 of each other below 2^52), so
  // a·10^d - r is the sum below up to one rounding.
  if (std::fabs((hi - r) + lo) > kNearHalf) return {};
  auto n = static_cast<unsigned long long>(r);
  // The digits from the right: d decimals, the point, then the integer part
  // (at least one digit).
  char tmp[48];
  char* p = tmp + sizeof tmp;
  for (int i = 0; i < d; ++i, n /= 10) *--p = static_cast<char>('0' + n % 10);
  *--p = '.';
  do {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  const auto len = static_cast<size_t>(tmp + sizeof tmp - p);
  std::memcpy(buf, p, len);
  return {buf, len};
}

// |v| in fixed notation with d decimals, correctly rounded, into buf; the
// point stays when d is 0 ("2."). Empty when the digits would not fit the
// buffer (a field that wide is never asked for).
std::string_view fixed_digits(char* buf, double a, int d) {
  if (std::string_view q = quick_fixed_digits(buf, a, d); !q.empty()) return q;
  auto r = std::to_chars(buf, buf + kDigitBuffer - 1, a, std::chars_format::fixed, d);
  if (r.ec != std::errc{}) return {};
  if (d == 0) *r.ptr++ = '.';
  return {buf, static_cast<size_t>(r.ptr - buf)};
}

// Most significant digits the quick route of round_significant takes: 10^15
// stays below 2^52.
constexpr int kMaxQuickDigits = 15;
constexpr double kLog10Of2 = 0.30102999566398120;

// round_significant by integer arithmetic, for a in [10^(nd - 23), 10^nd):
// with e = nd - 1 - X chosen so that 10^(nd - 1) <= a·10^e < 10^nd, decided
// exactly from the product and its rounding error, the integer N nearest
// a·10^e holds the nd digits (10^nd, from rounding up, becomes 10^(nd - 1)
// with X one larger). False when a lies outside that range, nd is above 15
// or a·10^e lies near a half; the caller then uses to_chars.
bool quick_significant(double a, int nd, char* mant, int& exponent) {
  if (nd < 1 || nd > kMaxQuickDigits) return false;
  const double low = kPow10[nd - 1], high = kPow10[nd];
  // X from the binary exponent b of a: log10 a lies in [b, b + 1)·log10 2,
  // so the estimate is X or one below it. (A subnormal a gives an estimate
  // far below X and is left to to_chars by the range check.)
  const int b = static_cast<int>((std::bit_cast<std::uint64_t>(a) >> 52) & 0x7ff) - 1023;
  int x = static_cast<int>(std::floor(b * kLog10Of2));
  double hi = 0.0, lo = 0.0;
  for (int tries = 0;; ++tries) {
    const int e = nd - 1 - x;
    if (tries == 3 || e < 0 || e > kMaxQuickDecimals) return false;
    exact_product(a, kPow10[e], hi, lo);
    if (hi < low || (hi == low && lo < 0.0))
      --x;
    else if (hi > high || (hi == high && lo >= 0.0))
      ++x;
    else
      break;
  }
  const double r = std::nearbyint(hi);
  if (std::fabs((hi - r) + lo) > kNearHalf) return false;
  auto n = static_cast<unsigned long long>(r);
  if (r == high) {
    n = static_cast<unsigned long long>(low);
    ++x;
  }
  for (int i = nd - 1; i >= 0; --i, n /= 10) mant[i] = static_cast<char>('0' + n % 10);
  exponent = x;
  return true;
}

// Decimal exponent X of |v| rounded to nd significant digits, so that the
// rounded value is m.mmm x 10^X; the nd digits go to mant.
int round_significant(double a, int nd, char* mant) {
  if (int x = 0; quick_significant(a, nd, mant, x)) return x;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, nd - 1);
  const char* e = static_cast<const char*>(std::memchr(buf, 'e', static_cast<size_t>(r.ptr - buf)));
  int k = 0;
  for (const char* c = buf; c < e; ++c)
    if (*c != '.') mant[k++] = *c;
  // The exponent ends at r.ptr: the buffer holds no terminating zero.
  const char* x = e + 1;
  if (*x == '+') ++x;
  int ex = 0;
  std::from_chars(x, r.ptr, ex);
  return ex;
}

// Fixed notation is chosen when the value rounded to nd significant digits,
// m.mmm x 10^x, lies in [0.1, 10^nd): G12.4 of 0.099995 rounds to 0.1000
// and is fixed, of 9999.5 rounds to 10000 and takes the exponent form.
bool fixed_range(int x, int nd) { return x >= -1 && x <= nd - 1; }

// Exponent of 0.ddd form: "E+05"; three digits drop the E: "-119".
void put_exponent(std::string& s, int ex) {
  int ax = std::abs(ex);
  if (ax <= 99) s.push_back('E');
  s.push_back(ex < 0 ? '-' : '+');
  char buf[8];
  auto r = std::to_chars(buf, buf + sizeof buf, ax);
  if (r.ptr - buf < 2) s.push_back('0');
  s.append(buf, r.ptr);
}

}  // namespace

void put_blanks(std::string& s, int w) {
  if (w > 0) s.append(static_cast<size_t>(w), ' ');
}

void put_stars(std::string& s, int w) {
  if (w > 0) s.append(static_cast<size_t>(w), '*');
}

void put_i(std::string& s, long long v, int w) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  put_number_or_stars(s, false, std::string_view(buf, static_cast<size_t>(r.ptr - buf)), w);
}

void put_f(std::string& s, double v, int w, int d) {
  if (put_nonfinite(s, v, w)) return;
  char buf[kDigitBuffer];
  put_number_or_stars(s, std::signbit(v), fixed_digits(buf, std::fabs(v), d), w);
}

void put_g(std::string& s, double v, int w, int d) {
  if (put_nonfinite(s, v, w)) return;
  bool neg = std::signbit(v);
  double a = std::fabs(v);
  char mant[64];
  // Zero takes the fixed branch with d - 1 decimals, as if it had one digit
  // before the point.
  int x = a == 0 ? 0 : round_significant(a, d, mant);
  if (a == 0 || fixed_range(x, d)) {
    int k = x + 1;  // digits before the point; 0 when the value is below 1
    char buf[kDigitBuffer];
    if (put_number(s, neg, fixed_digits(buf, a, d - k), w - kExponentColumns))
      put_blanks(s, kExponentColumns);
    else
      put_stars(s, w);
    return;
  }
  std::string body;
  body.reserve(32);
  body += "0.";
  body.append(mant, static_cast<size_t>(d));
  put_exponent(body, x + 1);
  put_number_or_stars(s, neg, body, w);
}

void put_real(std::string& s, float f) {
  double v = f;
  if (std::isnan(v)) {
    s += "NaN";
    return;
  }
  if (std::isinf(v)) {
    s += v < 0 ? "-Inf" : "Inf";
    return;
  }
  if (std::signbit(v)) s.push_back('-');
  double a = std::fabs(v);
  char buf[kDigitBuffer];
  if (a != 0) {
    char mant[64];
    int x = round_significant(a, kFreeDigits, mant);
    if (fixed_range(x, kFreeDigits)) {
      s.append(fixed_digits(buf, a, kFreeDigits - 1 - x));
      return;
    }
  }
  auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, kFreeDigits - 1);
  char* e = static_cast<char*>(std::memchr(buf, 'e', static_cast<size_t>(r.ptr - buf)));
  s.append(buf, e);
  s.push_back('E');
  s.append(e + 1, r.ptr);
}

std::string form_i(long long v, int w) {
  std::string s;
  put_i(s, v, w);
  return s;
}

std::string form_f(double v, int w, int d) {
  std::string s;
  put_f(s, v, w, d);
  return s;
}

std::string form_g(double v, int w, int d) {
  std::string s;
  put_g(s, v, w, d);
  return s;
}

std::string form_real(float v) {
  std::string s;
  put_real(s, v);
  return s;
}

void put_shortest(std::string& s, float v) { shortest(s, v); }
void put_shortest(std::string& s, double v) { shortest(s, v); }

int width_i(long long v) {
  int w = v < 0 ? 2 : 1;
  // Counted on the magnitude's negative: −LLONG_MIN does not exist.
  for (long long m = v < 0 ? v : -v; m <= -10; m /= 10) ++w;
  return w;
}

namespace {
// The control file's limits of a real: seven digits before the point and
// six after it.
constexpr int kDecimalFracDigits = 6;
constexpr double kDecimalPow10[kDecimalFracDigits + 1] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
constexpr long long kDecimalIntMax = 9999999;
}  // namespace

float decimal_real(int ipart, int frac, int nf) { return static_cast<float>(ipart + frac / kDecimalPow10[nf]); }

bool put_decimal(std::string& s, float v) {
  if (!std::isfinite(v)) return false;
  const double a = std::fabs(static_cast<double>(v));
  for (int nf = 1; nf <= kDecimalFracDigits; ++nf) {
    const long long unit = static_cast<long long>(kDecimalPow10[nf]);
    // The decimal with nf digits nearest v, then its neighbours: near the
    // largest readable values the nearest one has 8 digits before the point,
    // where its lower neighbour may still read back to v.
    const double nearest = std::nearbyint(a * kDecimalPow10[nf]);
    for (double m : {nearest, nearest - 1, nearest + 1}) {
      if (m < 0) continue;
      const long long digits = static_cast<long long>(m);
      const long long ipart = digits / unit, frac = digits % unit;
      if (ipart > kDecimalIntMax || decimal_real(static_cast<int>(ipart), static_cast<int>(frac), nf) != a) continue;
      if (std::signbit(v)) s += '-';
      s += std::to_string(ipart);
      s += '.';
      const std::string f = std::to_string(frac);
      s.append(static_cast<size_t>(nf) - f.size(), '0');
      s += f;
      return true;
    }
  }
  return false;
}
