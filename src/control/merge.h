// merge: the parts of a split job (parts/K-of-N/, see parts.h) merged back
// into the job's outputs (quintrel --merge), byte for byte those of the
// unsplit job but the closing block's date and times.
#pragma once

#include "control/jobrun.h"
#include "units/io.h"

// Merges the parts of the one split that parts/ holds. Every part is looked
// at before anything is written: when one is missing, incomplete, made
// from another control file or seed, or lacks a file, each such part is
// named on standard output with the command that makes it again,
//   " Part 2 of 4 is incomplete: make it again with quintrel --part 2/4"
// followed by " Nothing was merged", and the job stops with the job's files
// as they were. A part that stopped inside a run ends the merged job there,
// as the unsplit job ends.
void merge_program(Io& io, Study& study);
