// rnumread: the real-value reader of the control file.
#pragma once

#include <string_view>

#include "units/unit.h"

// Reads the single-precision value of the setting `key` from `text` (the
// control buffer, exactly the collected characters). `sep` holds the
// assignment mark and the terminator ("= "). After the first mark at or
// after the first occurrence of `key`, at most two blanks are skipped and a
// '-' or '+' is taken as the sign. The value runs from there to the first
// terminator: digits with at most one decimal point. The integer digits are
// those before the point (none: 0); the fraction digits those after it, up
// to the terminator. A value without a point, or whose point is followed
// directly by the terminator ("5." then a blank), is the whole number. No
// exponent notation.
// value = sign * float(integer + fraction / 10^f), the sum formed in double
// precision, f the count of fraction digits.
// pos (out): 1-based position in `text` of the first digit, after the
//   skipped blanks and the sign (0 when there is no mark, unchanged when the
//   key is missing).
// ier (out): 0 value read; 1 key not found; 2 no mark at or after the key;
//   3 empty value, no terminator before the end of the text, or no
//   terminator among the nine characters after the point; 5 eight or more
//   characters before the point (or in a value without one), or seven or
//   eight after it, with the free-format record "The number <text from the
//   first digit, or from the first fraction character, to the end>
//   > 9,999,999" written to `u`; 6 (kNotANumber) any other character in the
//   value (a letter, an exponent, a tab, a second point, a byte outside
//   ASCII), with the record "The number <value as written, at most 20
//   characters> is not a number" written to `u`. The limits are checked
//   before the characters. Status 4 is not used by this reader.
// `value` is set only when ier is 0.
void rnumread(std::string_view key, std::string_view text, std::string_view sep, int& pos,
              int& ier, Unit& u, float& value);
