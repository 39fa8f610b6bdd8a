// Fuzz target: the block reader and the value readers on arbitrary bytes.
// The bytes are read as a control file, block after block, and every
// setting is looked up in each block's text and in the raw bytes, with both
// separator pairs.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "control/block.h"
#include "control/charead.h"
#include "control/numread.h"
#include "control/rnumread.h"
#include "mem_platform.h"
#include "units/stop.h"
#include "tests/text_sink.h"
#include "units/unit.h"

namespace {

// Largest magnitude a reader may return: seven digits before the point.
constexpr double kLargest = 9999999.0 + 1.0;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void read_values(std::string_view text, Unit& u) {
  static const char* const keys[] = {"runs", "hreshold", "size", "lag", "dev", "nitude",
                                     "quency", "rcept", "R", "ecast", "odel"};
  for (std::string_view sep : {std::string_view("= "), std::string_view("()")}) {
    for (const char* key : keys) {
      int pos = 0, ier = -1, n = 0;
      numread(key, text, sep, pos, ier, u, n);
      check(ier >= 0 && ier <= 6);
      if (ier == 0) check(std::abs(static_cast<double>(n)) < kLargest);
      float r = 0;
      rnumread(key, text, sep, pos, ier, u, r);
      check(ier >= 0 && ier <= 6);
      if (ier == 0) check(std::isfinite(r) && std::abs(static_cast<double>(r)) < kLargest);
      std::string v;
      charead(key, text, sep, pos, ier, u, v);
      if (ier == 0) check(v.size() == kTextValueWidth);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  MemPlatform plat(bytes);
  TextSink sink;
  Unit u;
  u.attach(sink, "messages");
  read_values(bytes, u);
  int status = 0;
  auto cnl = plat.open_read("quintrel.cnl", status);
  if (!cnl) return 0;
  std::string buf;
  for (int block = 0; block < 4; ++block) {
    try {
      readblock(*cnl, block == 0 ? 7 : 17, buf, {&u}, {&u}, "block");
    } catch (const Stop&) {
      break;
    }
    check(buf.size() <= kControlBuffer);
    read_values(buf, u);
  }
  return 0;
}
