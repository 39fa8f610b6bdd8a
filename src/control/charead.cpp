// charead: text-value reader (see charead.h).
#include "control/charead.h"

#include <algorithm>

#include "control/number.h"

void charead(std::string_view key, std::string_view text, std::string_view sep, int& pos,
             int& ier, Unit& /*u*/, std::string& value) {
  size_t start;
  if (!locate_value(key, text, sep, pos, ier, start)) return;
  value.assign(kTextValueWidth, ' ');
  pos = static_cast<int>(start) + 1;
  size_t end = text.find(sep[1], start);
  if (end == std::string_view::npos || end == start) {
    ier = 3;
    return;
  }
  value.assign(text.substr(start, std::min(end - start, kTextValueWidth)));
  value.resize(kTextValueWidth, ' ');
}
