// The method= setting of a run block (see methods.h).
#include "control/methods.h"

#include <algorithm>

#include "units/settings.h"
#include "units/stop.h"

namespace {

// "method=", from the list of the run block's settings.
const std::string& key() {
  static const std::string k = std::string(run_setting(RunSettingId::kMethod).key) + "=";
  return k;
}

// The value after method=, up to the blank or the end of the text; false
// when the block has no method=.
bool method_value(std::string_view text, std::string& value) {
  const std::size_t at = text.find(key());
  if (at == std::string_view::npos) return false;
  const std::size_t from = at + key().size();
  const std::size_t to = std::min(text.find_first_of(" \t", from), text.size());
  value = std::string(text.substr(from, to - from));
  return true;
}

[[noreturn]] void refuse(Io& io, const std::string& text) { stop({&io.u3, &io.u6}, {FreeLine().a(text)}); }

}  // namespace

std::vector<ArMethod> read_methods(Io& io, const std::string& text) {
  std::vector<ArMethod> methods;
  std::string value;
  if (!method_value(text, value)) return methods;
  std::vector<std::string> seen;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = value.find(',', from);
    const std::string name = value.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    ArMethod m;
    if (!method_parse(name, m))
      refuse(io, "Unknown method " + name + " in method=: the methods are " + method_names());
    if (std::find(seen.begin(), seen.end(), name) != seen.end())
      refuse(io, "Method " + name + " is listed twice in method=");
    seen.push_back(name);
    methods.push_back(m);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return methods;
}

bool job_uses_methods(Io& io) {
  int status = 0;
  std::unique_ptr<Source> cnl = io.plat.open_read("quintrel.cnl", status);
  if (!cnl) return false;
  std::string line;
  while (cnl->getline(line))
    if (line.find(key()) != std::string::npos) return true;
  return false;
}
