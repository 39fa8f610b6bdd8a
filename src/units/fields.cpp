// Field forms of the formatted records (see fields.h).
#include "units/fields.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

namespace {

// Longest digit string any form needs: a double printed in fixed notation
// with up to 40 decimals stays well below this.
constexpr int kDigitBuffer = 400;

void pad_right_aligned(std::string& s, std::string_view body, int w) {
  if (static_cast<int>(body.size()) > w) {
    put_stars(s, w);
    return;
  }
  s.append(static_cast<size_t>(w) - body.size(), ' ');
  s.append(body);
}

// NaN and infinities print as words; returns false for a finite value.
bool put_nonfinite(std::string& s, double v, int w) {
  if (std::isnan(v)) {
    pad_right_aligned(s, "NaN", w);
    return true;
  }
  if (std::isinf(v)) {
    pad_right_aligned(s, v < 0 ? "-Inf" : "Inf", w);
    return true;
  }
  return false;
}

// |v| in fixed notation with d decimals, correctly rounded; returns the length.
int fixed_digits(char* buf, double a, int d) {
  auto r = std::to_chars(buf, buf + kDigitBuffer, a, std::chars_format::fixed, d);
  int len = static_cast<int>(r.ptr - buf);
  if (d == 0) buf[len++] = '.';  // Fortran keeps the point of F w.0
  return len;
}

// Sign, then the digits; the leading "0" of "0.ddd" goes only when it alone
// keeps the field from fitting.
void put_signed_fixed(std::string& s, bool neg, const char* digits, int len, int w) {
  int start = 0;
  if (len >= 2 && digits[0] == '0' && digits[1] == '.' && len + (neg ? 1 : 0) > w) start = 1;
  int total = len - start + (neg ? 1 : 0);
  if (total > w) {
    put_stars(s, w);
    return;
  }
  s.append(static_cast<size_t>(w - total), ' ');
  if (neg) s.push_back('-');
  s.append(digits + start, static_cast<size_t>(len - start));
}

// Decimal exponent X of |v| rounded to nd significant digits, so that the
// rounded value is m.mmm x 10^X; the nd digits go to mant.
int round_significant(double a, int nd, char* mant) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, nd - 1);
  const char* e = static_cast<const char*>(std::memchr(buf, 'e', static_cast<size_t>(r.ptr - buf)));
  int k = 0;
  for (const char* c = buf; c < e; ++c)
    if (*c != '.') mant[k++] = *c;
  return std::atoi(e + 1);
}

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
  pad_right_aligned(s, std::string_view(buf, static_cast<size_t>(r.ptr - buf)), w);
}

void put_f(std::string& s, double v, int w, int d) {
  if (put_nonfinite(s, v, w)) return;
  char buf[kDigitBuffer];
  int len = fixed_digits(buf, std::fabs(v), d);
  put_signed_fixed(s, std::signbit(v), buf, len, w);
}

void put_g(std::string& s, double v, int w, int d) {
  if (put_nonfinite(s, v, w)) return;
  bool neg = std::signbit(v);
  double a = std::fabs(v);
  char buf[kDigitBuffer];
  if (a == 0) {
    // Zero takes the fixed branch with d - 1 decimals.
    int len = fixed_digits(buf, 0.0, d - 1);
    put_signed_fixed(s, neg, buf, len, w - 4);
    put_blanks(s, 4);
    return;
  }
  char mant[64];
  int x = round_significant(a, d, mant);
  // Fixed branch when the rounded value lies in [0.1, 10^d): 10^-1 <= m.mmm x 10^x.
  if (x >= -1 && x <= d - 1) {
    int k = x + 1;  // digits before the point; 0 when the value is below 1
    int len = fixed_digits(buf, a, d - k);
    put_signed_fixed(s, neg, buf, len, w - 4);
    put_blanks(s, 4);
    return;
  }
  std::string body;
  body.reserve(32);
  body += "0.";
  body.append(mant, static_cast<size_t>(d));
  put_exponent(body, x + 1);
  put_signed_fixed(s, neg, body.data(), static_cast<int>(body.size()), w);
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
  constexpr int kDigits = 9;
  if (std::signbit(v)) s.push_back('-');
  double a = std::fabs(v);
  char buf[kDigitBuffer];
  if (a != 0) {
    char mant[64];
    int x = round_significant(a, kDigits, mant);
    if (x >= -1 && x <= kDigits - 1) {
      auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, kDigits - 1 - x);
      s.append(buf, r.ptr);
      return;
    }
  }
  auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, kDigits - 1);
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
