// charead: the text-value reader of the control file.
#pragma once

#include <string>
#include <string_view>

#include "units/unit.h"

// Width of a text value.
inline constexpr size_t kTextValueWidth = 50;

// Reads the text value of the setting `key` from `text` (the control buffer:
// exactly the collected characters). `sep` holds the assignment mark and the
// terminator, e.g. "= ". The value is the characters right after the first
// mark at or after the first occurrence of `key`, up to the first terminator;
// no blank is skipped. On success `value` is that text cut or blank-padded to
// 50 characters.
// pos (out): 1-based position in `text` of the first character after the
//   mark (0 when there is no mark, unchanged when the key is missing).
// ier (out): 0 value read; 1 key not found; 2 no mark at or after the key;
//   3 empty value (the terminator comes first) or no terminator before the
//   end of the text.
// `value` is reset to 50 blanks once the mark was found (statuses 0 and 3)
// and is otherwise left as it was. `u` is accepted and not used.
void charead(std::string_view key, std::string_view text, std::string_view sep, int& pos,
             int& ier, Unit& u, std::string& value);
