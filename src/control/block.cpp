// Block reader of the control file (see block.h).
#include "control/block.h"

#include <algorithm>

#include "control/number.h"
#include "units/stop.h"

namespace {

// Columns of a control line that are read; the rest of a longer line is ignored.
constexpr std::size_t kLineColumns = 80;
// Columns of a line echoed after the missing-marker message.
constexpr std::size_t kEchoColumns = 70;

}  // namespace

namespace {

// The hints of the block reader: where they go and the place they name.
struct Hints {
  Unit* u = nullptr;  // null: no hints
  CnlPlace* place = nullptr;
};

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The # line ends the block: a setting before the # (or before the comment
// marker that precedes it) is not read, and a # that opens a block after a
// block that filled its lines makes an empty block.
void hash_hints(const Hints& h, std::string_view line, int k, std::string_view what) {
  const int at = h.place->line;
  const std::string_view setting = trimmed(line.substr(0, std::min(line.find('#'), line.find('*'))));
  if (!setting.empty())
    h.u->free().a("Warning: line").i(at).a(" of quintrel.cnl ends the " + std::string(what) + " at its #: its setting " +
                                           printable(setting) + " is not read");
  if (k == 1 && h.place->full > 0)
    h.u->free().a("Hint: the " + h.place->full_what + " has at most").i(h.place->full).a(" lines: the # on line")
        .i(at).a(" of quintrel.cnl ends an empty block after it");
}

void read_block(Source& cnl, int limit, std::string& buf, const std::vector<Unit*>& units,
                const std::vector<Unit*>& fatal_units, std::string_view what, const Hints& h) {
  buf.clear();
  if (h.u) h.place->starts.clear();
  std::string line;
  for (int k = 1; k <= limit; ++k) {
    if (!cnl.getline(line)) {
      stop(fatal_units, {FreeLine().a("End of file on quintrel.cnl: the " + std::string(what) + " is incomplete")});
    }
    if (h.u) ++h.place->line;
    if (line.size() > kLineColumns) line.resize(kLineColumns);
    if (line.find('#') != std::string::npos) {
      if (h.u) {
        hash_hints(h, line, k, what);
        h.place->full = 0;
      }
      return;
    }
    std::size_t star = line.find('*');
    if (star == std::string::npos) {
      if (h.u && trimmed(line).empty())
        h.u->free().a("Hint: line").i(h.place->line).a(
            " of quintrel.cnl is blank: blocks follow one another without blank lines");
      std::string echo = line.substr(0, kEchoColumns);
      echo.resize(kEchoColumns, ' ');
      stop(units, {FreeLine().a("Place comment marker * after parameters on quintrel.cnl"), echo});
    }
    if (buf.size() + star > kControlBuffer) {
      stop(fatal_units, {FreeLine().a("The parameter text of the " + std::string(what) + " exceeds " +
                                      std::to_string(kControlBuffer) + " characters")});
    }
    if (h.u && star > 0) h.place->starts.emplace_back(buf.size(), h.place->line);
    buf.append(line, 0, star);
  }
  if (h.u) {
    h.place->full = limit;
    h.place->full_what = std::string(what);
  }
}

}  // namespace

void readblock(Source& cnl, int limit, std::string& buf, const std::vector<Unit*>& units,
               const std::vector<Unit*>& fatal_units, std::string_view what) {
  read_block(cnl, limit, buf, units, fatal_units, what, Hints{});
}

void readblock(Io& io, int limit, std::string& buf, const std::vector<Unit*>& units,
               const std::vector<Unit*>& fatal_units, std::string_view what) {
  read_block(*io.cnl, limit, buf, units, fatal_units, what, Hints{&io.u0, &io.cnl_place});
}

namespace {

// The number of the line that holds offset `at` of the last block's text.
int line_of(const CnlPlace& place, std::size_t at) {
  int line = 0;
  for (const auto& [offset, number] : place.starts)
    if (offset <= at) line = number;
  return line;
}

// Where the line that holds offset `at` starts in the block's text.
std::size_t line_start(const CnlPlace& place, std::size_t at) {
  std::size_t start = 0;
  for (const auto& [offset, number] : place.starts)
    if (offset <= at) start = offset;
  return start;
}

}  // namespace

void unread_hints(Io& io, std::string_view text, const std::vector<std::string_view>& keys,
                  const std::vector<std::string_view>& words, std::string_view what) {
  std::vector<std::size_t> read;   // the "=" of each setting, as its reader finds it
  for (std::string_view key : keys) {
    int pos = 0, ier = 0;
    std::size_t start = 0;
    if (locate_value(key, text, kSettingSep, pos, ier, start)) read.push_back(start - 1);
  }
  std::size_t after = 0;  // the end of the last value
  for (std::size_t eq = text.find('='); eq != std::string_view::npos; eq = text.find('=', eq + 1)) {
    // An = inside the value before it (std dev=0.=) belongs to that value.
    if (eq < after) continue;
    const std::size_t end = std::min(text.find(' ', eq), text.size());
    const std::size_t from = std::max(after, line_start(io.cnl_place, eq));
    after = end;
    if (std::find(read.begin(), read.end(), eq) != read.end()) continue;
    const std::string_view value = text.substr(eq + 1, end - eq - 1);
    if (std::any_of(words.begin(), words.end(), [&](std::string_view w) { return value.find(w) != value.npos; }))
      continue;
    const std::size_t word = text.find_first_not_of(' ', from);
    io.u0.free().a("Hint: line").i(line_of(io.cnl_place, eq)).a(" of quintrel.cnl holds " +
                                                               printable(text.substr(word, end - word)) +
                                                               ", which no setting of the " + std::string(what) +
                                                               " reads");
  }
}
