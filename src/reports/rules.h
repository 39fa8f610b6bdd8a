// The rules of the run report and the log: one blank, then a row of '=',
// '*' or '-'.
#pragma once

#include "units/unit.h"

// The rule of the tables and statistics blocks.
constexpr int kRuleWidth = 57;
// The wider rule that closes the synthesis header and the trend fit.
constexpr int kWideRuleWidth = 77;

inline void rule(Unit& u, char ch, int width = kRuleWidth) { u.rec().x(1).c(ch, width); }
