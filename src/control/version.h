// The program's version: the version date of the closing block of the
// run report (" Version  2-16-2007"), also printed by quintrel --version.
#pragma once

inline constexpr int kVersionMonth = 2;
inline constexpr int kVersionDay = 16;
inline constexpr int kVersionYear = 2007;
