// numread: the integer-value reader of the control file.
#pragma once

#include <string_view>

#include "units/unit.h"

// Reads the integer value of the setting `key` from `text` (the control
// buffer, exactly the collected characters, or a short value text such as
// "AR(3)"). `sep` holds the assignment mark and the terminator: "= " in the
// control buffer, "()" for a value text. After the first mark at or after
// the first occurrence of `key`, at most two blanks are skipped and a '-'
// or '+' is taken as the sign. The characters from there up to the first
// terminator must be decimal digits; they are converted by `number` and
// multiplied by the sign.
// pos (out): 1-based position in `text` of the first digit, after the
//   skipped blanks and the sign (0 when there is no mark, unchanged when the
//   key is missing). The run block reader looks for its model marker just
//   before this position.
// ier (out): 0 value read; 1 key not found; 2 no mark at or after the key;
//   3 no character before the terminator, or no terminator before the end
//   of the text; 4 eight or more characters before the terminator, with the
//   free-format record "The number <text from pos to the end> > 999999"
//   written to `u` (7 characters are still read, although the message
//   speaks of 6 digits); 6 (kNotANumber) a character other than a digit
//   before the terminator, with the record "The number <value as written,
//   at most 20 characters> is not a number" written to `u`. The length is
//   checked before the characters.
// `value` (a 32-bit integer) is set only when ier is 0.
void numread(std::string_view key, std::string_view text, std::string_view sep, int& pos,
             int& ier, Unit& u, int& value);
