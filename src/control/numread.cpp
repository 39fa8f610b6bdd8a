// numread: integer-value reader (see numread.h).
#include "control/numread.h"

#include "control/number.h"

namespace {
// Longest integer value, in characters before the terminator.
constexpr size_t kMaxChars = 7;
}  // namespace

void numread(std::string_view key, std::string_view text, std::string_view sep, int& pos,
             int& ier, Unit& u, int& value) {
  size_t start;
  if (!locate_value(key, text, sep, pos, ier, start)) return;
  size_t from;  // the value as written, sign included
  int sign = value_sign(text, start, from);
  pos = static_cast<int>(start) + 1;
  size_t end = text.find(sep[1], start);
  if (end == std::string_view::npos || end == start) {
    ier = 3;
    return;
  }
  size_t count = end - start;
  if (count > kMaxChars) {
    u.free().a("The number ").a(printable(text.substr(start))).a(" > 999999");
    ier = 4;
    return;
  }
  if (!is_number(text.substr(start, count), false)) {
    not_a_number(u, text.substr(from, end - from));
    ier = kNotANumber;
    return;
  }
  int n = 0;
  number(text.substr(start), static_cast<int>(count), n);
  value = n * sign;
}
