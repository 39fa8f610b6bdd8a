// rnumread: the real-value reader of the control file.
#pragma once

#include <string_view>

#include "units/unit.h"

// Reads the single-precision value of the setting `key` from `text` (the
// control buffer, exactly the collected characters). `sep` holds the
// assignment mark and the terminator ("= "). After the first mark at or
// after the first occurrence of `key`, at most two blanks are skipped and a
// '-' is taken as the sign. The value needs a decimal point: the first '.'
// at or after the first digit position, wherever it lies (a value without
// its own point takes a later one, and the characters in between convert as
// digits). The integer digits are the characters before the point (none:
// 0). The fraction digits are those among the nine characters after the
// point that precede the first terminator, a blank right after the point
// counting as the digit 0 (so "5." followed by a blank and, within nine
// characters, another blank reads as 5.0). No exponent notation.
// value = sign * float(integer + fraction / 10^f), the sum formed in double
// precision, f the count of fraction digits.
// pos (out): 1-based position in `text` of the first digit, after the
//   skipped blanks and the sign (0 when there is no mark, unchanged when the
//   key is missing).
// ier (out): 0 value read; 1 key not found; 2 no mark at or after the key;
//   3 no terminator among the nine characters after the point, or no
//   fraction digit before it; 4 no point at or after the first digit
//   position (no message); 5 eight or more characters before the point, or
//   seven or more fraction digits, with the free-format record
//   "The number <text from the first digit, or from the first fraction
//   character, to the end> > 9,999,999" written to `u`.
// `value` is set only when ier is 0.
void rnumread(std::string_view key, std::string_view text, std::string_view sep, int& pos,
              int& ier, Unit& u, float& value);
