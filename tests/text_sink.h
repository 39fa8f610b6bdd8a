// For tests and for capturing a unit's records in memory: a Sink that keeps what is written.
#pragma once

#include <string>
#include <string_view>

#include "units/platform.h"

struct TextSink : Sink {
  // Everything written so far.
  std::string text;
  // When set, every write, flush and close is refused and nothing is kept.
  bool refuse = false;
  // The system's reason reported for a refused write.
  std::string why;

  bool write(std::string_view t) override {
    if (refuse) return false;
    text.append(t);
    return true;
  }
  bool flush() override { return !refuse; }
  bool close() override { return !refuse; }
  std::string error() const override { return why; }
};
