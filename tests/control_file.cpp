// Control files for the end-to-end tests (see control_file.h).
#include "tests/control_file.h"

Lines block(const Lines& settings) {
  Lines b;
  for (const auto& s : settings) b.push_back(s + " *");
  b.push_back("#");
  return b;
}

Lines program(int runs, const Lines& extra) {
  Lines settings = {"runs=" + std::to_string(runs), "threshold=0.05", "seed=42"};
  settings.insert(settings.end(), extra.begin(), extra.end());
  return block(settings);
}

Lines join(std::initializer_list<Lines> blocks) {
  Lines all;
  for (const Lines& b : blocks) all.insert(all.end(), b.begin(), b.end());
  return all;
}

Lines run_block(const Settings& changes) {
  Settings s = {{"size", "size=100"},       {"model", "model=gaussian"}, {"lag", "AR lag=2"},
                {"type", "type=none"},      {"fit", "fit=AR(4)"},       {"magnitude", "magnitude=0.9"},
                {"frequency", "frequency=0.1"}, {"dev", "std dev=1.0"}};
  for (const auto& [key, line] : changes) {
    bool found = false;
    for (auto& [k, l] : s)
      if (k == key) {
        l = line;
        found = true;
      }
    if (!found) s.push_back({key, line});
  }
  Lines settings;
  for (const auto& [k, l] : s)
    if (!l.empty()) settings.push_back(l);
  return block(settings);
}
