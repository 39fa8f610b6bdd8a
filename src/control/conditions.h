// conditions: the bound on the conditions of a study whose runs are
// tallied (the summary, or the plots of a study). The tallies hold about
// 1.6 KB of memory per condition until the job ends, and lists make
// conditions cheap (ten values in each of five lists of one block are
// 100,000 conditions), so such a job refuses, before any run, a study
// whose tallies would take more than a few hundred MB.
#pragma once

#include "control/program.h"
#include "units/io.h"

// The most conditions a tallied study may have: 200,000 conditions take
// about 330 MB of tallies.
inline constexpr long long kMaxTalliedConditions = 200000;

// The conditions of the job's runs pb.first … pb.last(), read from the
// control file on its own (the job's own reading is not moved, and nothing
// is written); 0 when a block cannot be read (the job meets that block in
// its run and stops there).
long long count_conditions(Platform& plat, const ProgramBlock& pb);

// Stops with
//   " The study has 300000 conditions: a job with summary or plots takes at most 200000 (their tallies hold about 1.6 KB each)"
// when `conditions` is over the bound and the job tallies its runs.
void condition_limit(Io& io, const ProgramBlock& pb, long long conditions);
