// Block reader of the control file (see block.h).
#include "control/block.h"

#include "units/stop.h"

namespace {

// Columns of a control line that are read; the rest of a longer line is ignored.
constexpr std::size_t kLineColumns = 80;
// Columns of a line echoed after the missing-marker message.
constexpr std::size_t kEchoColumns = 70;

}  // namespace

void readblock(Source& cnl, int limit, std::string& buf, const std::vector<Unit*>& units,
               const std::vector<Unit*>& fatal_units, std::string_view what) {
  buf.clear();
  std::string line;
  for (int k = 1; k <= limit; ++k) {
    if (!cnl.getline(line)) {
      stop(fatal_units, {FreeLine().a("End of file on quintrel.cnl: the " + std::string(what) + " is incomplete")});
    }
    if (line.size() > kLineColumns) line.resize(kLineColumns);
    if (line.find('#') != std::string::npos) return;
    std::size_t star = line.find('*');
    if (star == std::string::npos) {
      std::string echo = line.substr(0, kEchoColumns);
      echo.resize(kEchoColumns, ' ');
      stop(units, {FreeLine().a("Place comment marker * after parameters on quintrel.cnl"), echo});
    }
    if (buf.size() + star > kControlBuffer) {
      stop(fatal_units, {FreeLine().a("The parameter text of the " + std::string(what) + " exceeds " +
                                      std::to_string(kControlBuffer) + " characters")});
    }
    buf.append(line, 0, star);
  }
}
