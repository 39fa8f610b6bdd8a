// seedread: the value reader of the optional seed setting of the program
// block.
#pragma once

#include <cstdint>
#include <string_view>

// Digits of a seed setting; a printed seed is kept below 10^18 so that it
// can always be given back as a setting.
constexpr std::size_t kSeedDigits = 18;

// Reads the seed setting from the parameter text: search text "seed", "=",
// at most two blanks, then 1 to 18 decimal digits followed by a blank.
// Status: 0 read, 1 no "seed" in the text, 2 no "=" at or after it, 3 no
// digits or no blank after them, 4 more than 18 characters, 5 a character
// that is not a digit. The value is set only with status 0. It writes no
// message: the driver has one message for every status but 1.
int seedread(std::string_view text, std::uint64_t& value);
