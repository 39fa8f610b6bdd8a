// The lists of a run block (see grid.h).
#include "control/grid.h"

#include <algorithm>

#include "control/number.h"

namespace {

// Where the value of a setting stands: [from, to), or false when the
// setting, its "=" or the blank that ends its value is missing (the reader
// then reports it as for a block without lists). Found with the readers'
// own steps: the first occurrence of the key, the first "=" at or after it,
// for numbers the blanks the numeric readers skip.
// `end` is the blank that ends the value as written.
bool locate(std::string_view text, const RunSetting& s, std::size_t& from, std::size_t& to, std::size_t& end) {
  int pos = 0, ier = 0;
  if (!locate_value(s.key, text, kSettingSep, pos, ier, from)) return false;
  if (s.reader == SettingReader::kInteger || s.reader == SettingReader::kReal) {
    std::size_t sign = from;
    value_sign(text, sign, from);
  }
  to = end = text.find(kSettingSep[1], from);
  if (to == std::string_view::npos) return false;
  if (s.reader == SettingReader::kFit) {
    // The lags stand between the parentheses of AR(4,8,12).
    const std::size_t open = text.find('(', from);
    if (open == std::string_view::npos || open >= to) return false;
    const std::size_t close = text.find(')', open);
    if (close == std::string_view::npos || close >= to) return false;
    from = open + 1;
    to = close;
  }
  return true;
}

// The settings that take a list, in the grid's order.
std::vector<const RunSetting*> list_settings() {
  std::vector<const RunSetting*> v;
  for (const RunSetting& s : kRunSettings)
    if (s.grid > 0) v.push_back(&s);
  std::sort(v.begin(), v.end(), [](const RunSetting* a, const RunSetting* b) { return a->grid < b->grid; });
  return v;
}

std::vector<std::string> split(std::string_view list) {
  std::vector<std::string> values;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    values.emplace_back(list.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return values;
}

// A value half read as a list: one that goes on after the blank that ends
// it with a comma (magnitude=0.9 ,0.5), or a fit= value that goes on after
// its closing parenthesis (fit=AR(4),AR(8)). `end` is the blank that ends
// the value, `to` the end of what is read of it.
// A fit= whose lags cannot be read is left to its reader's message.
int half_read(std::string_view text, const RunSetting& s, std::size_t from, std::size_t to, std::size_t end) {
  const std::size_t next = text.find_first_not_of(' ', end);
  if (next != std::string_view::npos && text[next] == ',') return kGridBlankInList;
  const bool lags = text.substr(from, to - from).find_first_not_of("0123456789+-,") == std::string_view::npos;
  if (s.reader == SettingReader::kFit && to + 1 < end && lags) return kGridFitTail;
  return kGridOk;
}

}  // namespace

int gridlists(std::string_view text, Grid& grid, std::string& bad) {
  grid = Grid{};
  static const std::vector<const RunSetting*> settings = list_settings();
  for (const RunSetting* s : settings) {
    std::size_t from = 0, to = 0, end = 0;
    if (!locate(text, *s, from, to, end)) continue;
    bad = s->keyword;
    grid.fault_at = text.rfind('=', from);
    if (const int status = half_read(text, *s, from, to, end); status != kGridOk) return status;
    const std::string_view value = text.substr(from, to - from);
    if (value.find(',') == std::string_view::npos) continue;
    GridList list{s, from, to, split(value)};
    for (const GridList& other : grid.lists)
      if (from < other.to && other.from < to) return kGridOverlap;
    if (std::any_of(list.values.begin(), list.values.end(), [](const std::string& v) { return v.empty(); }))
      return kGridEmptyValue;
    grid.conditions *= static_cast<long long>(list.values.size());
    grid.lists.push_back(std::move(list));
    if (grid.conditions > kMaxConditions) return kGridTooMany;
  }
  bad.clear();
  grid.fault_at = 0;
  return kGridOk;
}

std::string condition_text(std::string_view text, const Grid& grid, long long index) {
  // The value index of each list: mixed radix, the last list varying fastest.
  std::vector<std::size_t> pick(grid.lists.size());
  for (std::size_t k = grid.lists.size(); k-- > 0;) {
    const long long len = static_cast<long long>(grid.lists[k].values.size());
    pick[k] = static_cast<std::size_t>(index % len);
    index /= len;
  }
  // Lists replaced from the last place in the text to the first, so that
  // every place still stands where it was found.
  std::vector<std::size_t> order(grid.lists.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return grid.lists[a].from > grid.lists[b].from; });
  std::string out(text);
  for (std::size_t k : order) {
    const GridList& l = grid.lists[k];
    out.replace(l.from, l.to - l.from, l.values[pick[k]]);
  }
  return out;
}

std::string list_text(std::string_view text, const GridList& list) {
  return std::string(list.setting->keyword) + "=" + std::string(text.substr(list.from, list.to - list.from));
}
