// quintrel: the program. Reads quintrel.cnl from the platform's working
// directory, runs every run of the job and writes the closing block.
#pragma once

#include <cstdint>
#include <string_view>

#include "units/platform.h"

// Runs the whole program on `plat` and returns the exit status: 0 after a
// normal end, 1 after an error stop (a failed check of the control file, a
// fatal computation error, a refused write). Every end writes "Program
// Completed" and "Press Enter to Continue." to standard error and, when
// standard input and standard error are both terminals, waits for a line.
int quintrel(Platform& plat);

// Reads the optional seed setting of the program block: search text "seed",
// "=", at most two blanks, then 1 to 18 decimal digits followed by a blank.
// Status: 0 read, 1 no "seed" in the text, 2 no "=" at or after it, 3 no
// digits or no blank after them, 4 more than 18 characters, 5 a character
// that is not a digit. The value is set only with status 0.
int seedread(std::string_view text, std::uint64_t& value);
