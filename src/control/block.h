// Block reader of the control file quintrel.cnl.
//
// A block is at most `limit` lines (7 for the program block, 17 for a run
// block). A line holding "#" in its first 80 columns ends the block and
// contributes nothing; every other line must hold the comment marker "*",
// and the characters before the first "*" are appended to the control
// buffer, with nothing in between. Only the first 80 characters of a line
// count; a carriage return that ends a line is not part of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "units/io.h"
#include "units/platform.h"
#include "units/unit.h"

// Capacity of the control buffer of one block, in characters.
constexpr std::size_t kControlBuffer = 700;

// Reads the next block of `cnl` into `buf` (cleared first).
// `units` receive the missing-marker message and the 70-column echo of the
// line, record by record in the order given. The end of the file inside the
// block and a parameter text longer than the buffer are reported to
// `fatal_units`, naming the block by `what`. Every failure writes its
// messages and throws Stop.
void readblock(Source& cnl, int limit, std::string& buf, const std::vector<Unit*>& units,
               const std::vector<Unit*>& fatal_units, std::string_view what);

// The same on the job's control file io.cnl, with hints on standard error
// (io.u0) that name the line of a mistake the messages above do not place;
// the messages themselves are unchanged. io.cnl_place carries the line
// count and the previous block's end from one call to the next.
//   A line that ends the block at a # while holding a setting before it:
//     " Warning: line 12 of quintrel.cnl ends the run block of run 1 at its #: its setting detrend=curve is not read"
//   A blank line (the missing-marker stop):
//     " Hint: line 14 of quintrel.cnl is blank: blocks follow one another without blank lines"
//   A # that opens a block right after a block that filled its limit:
//     " Hint: the program block has at most 7 lines: the # on line 8 of quintrel.cnl ends an empty block after it"
// The setting is shown as printable() shows user text.
void readblock(Io& io, int limit, std::string& buf, const std::vector<Unit*>& units,
               const std::vector<Unit*>& fatal_units, std::string_view what);

// Hints on standard error for every word=value of a block's text `text`
// (just read by readblock on io) that no setting reads: an "=" that none
// of the readers of `keys` (the fragments they search for) finds as its
// setting's mark, and whose value holds none of the `words` that are
// searched anywhere in the block (list=data is read by its word data). The hint names the setting as written, from the end of
// the value before it or the start of its line, and its line:
//   " Hint: line 4 of quintrel.cnl holds first_run=234, which no setting of the program block reads"
// `what` names the block ("program block", "run block of run 3").
void unread_hints(Io& io, std::string_view text, const std::vector<std::string_view>& keys,
                  const std::vector<std::string_view>& words, std::string_view what);
