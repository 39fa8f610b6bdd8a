// The bound on the conditions of a tallied study (see conditions.h).
#include "control/conditions.h"

#include "control/jobrun.h"
#include "control/plan.h"
#include "units/stop.h"

long long count_conditions(Platform& plat, const ProgramBlock& pb) {
  if (pb.last() < pb.first) return 0;
  Io io(plat);
  // Nothing of this second reading reaches the console: its hints and
  // messages are the job's own reading's.
  io.u0.close();
  io.u6.close();
  int status = 0;
  io.cnl = plat.open_read("quintrel.cnl", status);
  if (!io.cnl) return 0;
  try {
    read_program_block(io);
    RunBlock block;
    skip_runs(io, block, job_settings(pb), pb.first - 1, 1);
    const long long first = next_run(io, block, pb.first);
    if (pb.last() == pb.first) return 1;
    skip_runs(io, block, job_settings(pb), pb.last() - pb.first - 1, pb.first + 1);
    return next_run(io, block, pb.last()) - first + 1;
  } catch (const Stop&) {
    return 0;
  }
}

void condition_limit(Io& io, const ProgramBlock& pb, long long conditions) {
  if (!tallied(pb) || conditions <= kMaxTalliedConditions) return;
  stop({&io.u3, &io.u6}, {FreeLine().a("The study has").i(conditions).a(" conditions: a job with summary or plots takes at most").i(kMaxTalliedConditions).a(" (their tallies hold about 1.6 KB each)")});
}
