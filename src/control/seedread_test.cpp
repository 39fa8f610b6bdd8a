// Tests of seedread, the reader of the program block's seed setting: one
// row per status, the first column naming the rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "control/seedread.h"

namespace {

// A value seedread must leave alone when it does not set it.
constexpr std::uint64_t kUntouched = 777;

TEST(Seedread, StatusTable) {
  struct Row {
    const char* rule;
    std::string_view text;
    int status;
    std::uint64_t value;
  };
  const Row rows[] = {
      {"digits and a blank", "runs=1 seed=42 ", 0, 42},
      {"two blanks after = are skipped", "seed=  42 ", 0, 42},
      {"eighteen digits, the most", "seed=999999999999999999 ", 0, 999999999999999999ULL},
      {"leading zeros", "seed=007 ", 0, 7},
      {"the first seed decides", "seed=1 seed=2 ", 0, 1},
      {"no seed: status 1", "runs=1 threshold=0.05 ", 1, kUntouched},
      {"no = after seed: status 2", "runs=1 seed ", 2, kUntouched},
      {"the first = at or after seed, wherever it is", "seed runs=3 ", 0, 3},
      {"a third blank: no digits, status 3", "seed=   42 ", 3, kUntouched},
      {"no blank after the digits: status 3", "seed=42", 3, kUntouched},
      {"nineteen characters: status 4", "seed=1234567890123456789 ", 4, kUntouched},
      {"a sign: status 5", "seed=-3 ", 5, kUntouched},
      {"a letter: status 5", "seed=12a ", 5, kUntouched},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.rule);
    std::uint64_t value = kUntouched;
    EXPECT_EQ(seedread(r.text, value), r.status);
    EXPECT_EQ(value, r.value);
  }
}

}  // namespace
