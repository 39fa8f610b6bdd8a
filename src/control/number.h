// number: the digit-string conversion of the control-file value readers.
#pragma once

#include <string>
#include <string_view>

#include "units/unit.h"

// Converts the first `count` characters of `digits` to an integer:
//     value = sum over i = 1 .. count of (code(digits(i)) - code('0')) * 10^(count - i).
// No character is rejected here: each one adds its code minus 48, so a '+'
// counts as -5 and a '.' as -2; the readers pass only digits (is_number).
// Only a count from 1 to 7 converts (7 characters keep the sum within 32
// bits whatever the codes are); any other count, or a `digits` shorter than
// `count`, leaves `value` unchanged.
void number(std::string_view digits, int count, int& value);

// Steps shared by the value readers charead, numread and rnumread. Positions
// of the callers are 1-based; the indexes below are 0-based offsets into
// `text`, and an offset at or past text.size() holds no character.

// The separator pair of the control file's settings: the assignment mark
// and the terminator of a value.
inline constexpr std::string_view kSettingSep = "= ";

// Locates a setting's value: sets `ier` to 0, finds the first occurrence of
// `key` (trailing blanks dropped) in `text` and the first assignment mark
// sep[0] at or after the key's first character. Returns true with `start`
// the offset right after the mark. Key not found: ier = 1, `pos` untouched.
// No mark: ier = 2, pos = 0. `sep` holds two characters (mark, terminator).
bool locate_value(std::string_view key, std::string_view text, std::string_view sep, int& pos,
            int& ier, size_t& start);

// Moves `start` past at most two blanks, then past a '-' or a '+'; returns
// the sign (-1 after a '-', +1 otherwise). `written` is set to the offset
// after the blanks: where the value as written begins, its sign included.
int value_sign(std::string_view text, size_t& start, size_t& written);

// Status of a value that holds a character a number cannot hold.
inline constexpr int kNotANumber = 6;

// True when `digits` (a value after its sign, up to its terminator) is a
// number: one or more decimal digits; for a real (`real` true), digits with
// at most one '.', at least one digit in all, so "5", ".5" and "5." are
// numbers and "." is not.
bool is_number(std::string_view digits, bool real);

// User text as a message shows it: every control character (codes 0 to 31
// and 127) and every byte above 127 becomes "?", so that no message carries
// a NUL, a tab, a line end of the control file or a byte of invalid UTF-8.
std::string printable(std::string_view text);

// Writes the free-format record "The number <value> is not a number" to `u`,
// the value cut to its first 20 characters (printable).
void not_a_number(Unit& u, std::string_view value);
