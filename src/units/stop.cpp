// The stop helper (see stop.h).
#include "units/stop.h"

void stop(const std::vector<Message>& messages) {
  for (const Message& m : messages)
    for (Unit* u : m.units)
      for (const std::string& r : m.records) u->line(r);
  throw Stop{};
}

void stop(const std::vector<Unit*>& units, const std::vector<std::string>& records) {
  stop({Message{units, records}});
}
