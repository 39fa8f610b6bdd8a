// Fuzz target: arbitrary bytes as quintrel.cnl, the whole program in-process.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "control/quintrel.h"
#include "mem_platform.h"

namespace {
// A run of this many digits can ask for a sample of millions of values, or
// millions of runs: valid, but each such input takes seconds and would be
// reported as a timeout. The reader target covers long numbers instead.
constexpr int kLongestDigitRun = 5;

bool has_long_number(std::string_view s) {
  int run = 0;
  for (char c : s) {
    run = (c >= '0' && c <= '9') ? run + 1 : 0;
    if (run > kLongestDigitRun) return true;
  }
  return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view control(reinterpret_cast<const char*>(data), size);
  if (has_long_number(control)) return -1;  // not added to the corpus
  MemPlatform plat(control);
  int status = quintrel(plat);
  if (status != 0 && status != 1) __builtin_trap();
  return 0;
}
