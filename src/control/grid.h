// grid: the comma-separated lists of a run block. A setting whose value is a
// list (size=50,100,200) makes the block stand for the cross product of its
// lists; each combination is a condition, whose text is the block's text
// with every list replaced by one of its values, so that the run settings
// are read from it by the same readers and checks as a block without lists.
//
// The settings that may hold a list, and their order that numbers the
// conditions (the first varying slowest), are those of kRunSettings
// (units/settings.h) with a grid place: size, model, the AR/MA lag, the fit
// lag (fit=AR(4,8,12)), magnitude, frequency, std dev, detrend, intercept,
// slope, quadratic, drift, threshold. Each is found as its reader finds it,
// with the readers' own steps (control/number.h): the first occurrence of
// its keyword tail, then the first "=" at or after it, then (for numbers)
// the blanks the numeric readers skip; the value runs to the next blank.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "units/settings.h"

// Largest number of conditions one run block may make.
inline constexpr long long kMaxConditions = 100000;

// One list of a block: where its values stand in the block's text and the
// values themselves.
struct GridList {
  const RunSetting* setting = nullptr;  // the setting (its keyword names it in a message: "size")
  std::size_t from = 0, to = 0;   // the list's characters [from, to) in the block's text
  std::vector<std::string> values;
};

struct Grid {
  std::vector<GridList> lists;    // in the condition order above
  long long conditions = 1;       // product of the list lengths (capped above kMaxConditions)
  std::size_t fault_at = 0;       // on a nonzero status: the "=" of the offending setting in the text
};

// Statuses of gridlists.
inline constexpr int kGridOk = 0;
inline constexpr int kGridEmptyValue = 1;     // a list with an empty value (size=50,,100 or size=50,)
inline constexpr int kGridOverlap = 2;        // two lists share characters: the block cannot be read as a grid
inline constexpr int kGridTooMany = 3;        // more than kMaxConditions conditions
inline constexpr int kGridBlankInList = 4;    // a value goes on after its blank with a comma (magnitude=0.9 ,0.5)
inline constexpr int kGridFitTail = 5;        // fit= text after the closing parenthesis (fit=AR(4),AR(8))

// Finds the lists of a block's text. On a nonzero status `bad` is the
// offending list's setting (and grid holds what was found).
int gridlists(std::string_view text, Grid& grid, std::string& bad);

// The text of condition `index` (0 … conditions − 1) of the block.
std::string condition_text(std::string_view text, const Grid& grid, long long index);

// The list text as written (size=50,100), for a message.
std::string list_text(std::string_view text, const GridList& list);
