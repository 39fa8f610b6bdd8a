// Processor levels and the level in force (see cpu.h).
#include "units/cpu.h"

namespace {

#if defined(__x86_64__)
// Each level's features beyond the one below it, as the x86-64 psABI
// defines the levels; asked one by one because not every compiler knows
// the levels' own names.
bool has_v2() {
  return __builtin_cpu_supports("sse3") && __builtin_cpu_supports("ssse3") &&
         __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("sse4.2") &&
         __builtin_cpu_supports("popcnt");
}

// "avx" is reported only when the system saves the vector registers too.
bool has_v3() {
  return __builtin_cpu_supports("avx") && __builtin_cpu_supports("avx2") &&
         __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("fma");
}

bool has_v4() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl");
}

CpuLevel detect() {
  __builtin_cpu_init();
  if (!has_v2()) return CpuLevel::baseline;
  if (!has_v3()) return CpuLevel::x86_64_v2;
  if (!has_v4()) return CpuLevel::x86_64_v3;
  return CpuLevel::x86_64_v4;
}
#else
// The levels are x86-64's: elsewhere every kernel's versions are built
// alike for the architecture's baseline, which is the machine's level.
CpuLevel detect() { return CpuLevel::baseline; }
#endif

// The level in force; set from the machine's on first use.
std::optional<CpuLevel> forced;

}  // namespace

std::optional<CpuLevel> cpu_level_named(std::string_view name) {
  for (std::size_t i = 0; i < kCpuLevels; ++i)
    if (name == kCpuLevelNames[i]) return static_cast<CpuLevel>(i);
  return std::nullopt;
}

CpuLevel machine_level() {
  static const CpuLevel level = detect();
  return level;
}

CpuLevel cpu_level() { return forced ? *forced : machine_level(); }

bool force_cpu_level(CpuLevel level) {
  if (level > machine_level()) return false;
  forced = level;
  return true;
}
