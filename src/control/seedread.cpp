// The seed reader (see seedread.h).
#include "control/seedread.h"

int seedread(std::string_view text, std::uint64_t& value) {
  std::size_t k = text.find("seed");
  if (k == std::string_view::npos) return 1;
  std::size_t eq = text.find('=', k);
  if (eq == std::string_view::npos) return 2;
  std::size_t at = eq + 1;
  for (int skip = 0; skip < 2 && at < text.size() && text[at] == ' '; ++skip) ++at;
  std::size_t end = text.find(' ', at);
  if (end == std::string_view::npos || end == at) return 3;
  if (end - at > kSeedDigits) return 4;
  std::uint64_t v = 0;
  for (std::size_t i = at; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return 5;
    v = v * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  value = v;
  return 0;
}
