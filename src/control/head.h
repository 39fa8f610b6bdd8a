// head: the closing block of the report (version, date and time, processor
// time used) and the elapsed time on the console.
#pragma once

#include "units/io.h"

// Writes the version month-day-year and the local date and time to `u`,
// then the processor time used since `start` (seconds; a negative
// difference gets a day added) in seconds, minutes or hours, to `u` and to
// standard output. Sets `elapsed` to the seconds used.
void head(Io& io, int month, int day, int year, float start, float& elapsed, Unit& u);
