// rnumread: real-value reader (see rnumread.h).
#include "control/rnumread.h"

#include <algorithm>

#include "control/number.h"

namespace {
// Longest integer part, in characters before the point.
constexpr size_t kMaxIntegerChars = 7;
// Characters after the point that may hold the fraction and its terminator.
constexpr size_t kFractionWindow = 9;
// Longest fraction, in digits.
constexpr size_t kMaxFractionDigits = 6;
constexpr double kPow10[kMaxFractionDigits + 1] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};

void too_long(Unit& u, std::string_view rest) {
  u.free().a("The number ").a(rest).a(" > 9,999,999");
}
}  // namespace

void rnumread(std::string_view key, std::string_view text, std::string_view sep, int& pos,
              int& ier, Unit& u, float& value) {
  size_t start;
  if (!locate_value(key, text, sep, pos, ier, start)) return;
  float sign = static_cast<float>(value_sign(text, start));
  pos = static_cast<int>(start) + 1;
  size_t point = text.find('.', start);
  if (point == std::string_view::npos) {
    ier = 4;
    return;
  }
  size_t ni = point - start;
  if (ni > kMaxIntegerChars) {
    too_long(u, text.substr(start));
    ier = 5;
    return;
  }
  int ipart = 0;
  number(text.substr(start), static_cast<int>(ni), ipart);

  std::string_view after = text.substr(point + 1);
  char window[kFractionWindow];
  size_t nw = std::min(after.size(), kFractionWindow);
  std::copy_n(after.begin(), nw, window);
  if (nw > 0 && window[0] == ' ') window[0] = '0';
  std::string_view digits(window, nw);
  size_t nf = digits.find(sep[1]);
  if (nf == std::string_view::npos || nf == 0) {
    ier = 3;
    return;
  }
  if (nf > kMaxFractionDigits) {
    too_long(u, after);
    ier = 5;
    return;
  }
  int frac = 0;
  number(digits, static_cast<int>(nf), frac);
  value = static_cast<float>(ipart + frac / kPow10[nf]) * sign;
}
