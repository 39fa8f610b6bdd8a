// merge: the parts of a split job (parts/K-of-N/, see parts.h) merged back
// into the job's outputs (quintrel --merge), byte for byte those of the
// unsplit job but the closing block's date and times.
//
// Nothing is written before every part is verified: its manifest (the
// same control file and seed, finished or stopped inside a run, runs that
// continue those of the part before it), its directory (neither the job's
// nor another part's, links followed), every one of its files against the
// size and checksum its manifest recorded, and the rows of its Runs.csv
// (exactly its runs, in order) and Lags.csv (rows of those runs only, as
// many as each run's row says). The outputs are then written under
// temporary names in the job's directory (".merging." before the name),
// each part's files summed again as they are copied, and renamed into
// place only at the end: a merge that fails for any reason leaves the
// job's earlier files exactly as they were.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "control/jobrun.h"
#include "units/io.h"

// Prefix of the names the merge writes before it renames them into place.
inline constexpr const char* kMergingPrefix = ".merging.";

// What the driver keeps of a merge to end it (merge_end).
struct MergeState {
  bool active = false;                    // parts were found: a failure says " Nothing was merged"
  bool whole = false;                     // every part is merged: the outputs may be renamed into place
  std::vector<std::unique_ptr<Lock>> locks;  // the parts' locks, held to the end
  int signal = 0;                         // the interrupt that ended the merge
};

// Merges the parts of the one split that parts/ holds. When a part cannot
// be merged, each such part is named on standard output with the command
// that makes it again,
//   " Part 2 of 4 is incomplete: make it again with quintrel --part 2/4"
// and the job stops (merge_end then says " Nothing was merged"). A part
// that stopped inside a run ends the merged job there, as the unsplit job
// ends.
void merge_program(Io& io, Study& study, MergeState& ms);

// The end of a merge, once every file is closed (`closed`: without a
// refused write): renames the outputs into place when every part was
// merged; otherwise removes them, writes " Nothing was merged" to standard
// output and sets status to 1, or to 128 + the signal after an interrupt
// (SIGINT, SIGTERM), which the merge heeds as it reads the parts and
// reports as " Interrupted" on standard error.
void merge_end(Io& io, const MergeState& ms, bool closed, int& status);
