// scale_out: a job run as the command line asks: in one process, with
// threads (--jobs), as one part of a split job (--part) or as the merge of
// its parts (--merge). Every mode but the plain one first checks the whole
// control file (see check.h) and, when the check finds a stop, shows it and
// returns 1 before any work, so that no core or cluster is spent on a file
// that cannot run to its end.
#pragma once

#include "control/args.h"
#include "units/platform.h"

int scale_out(Platform& plat, const Options& opt);

