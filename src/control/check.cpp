// The check of a whole control file (see check.h).
#include "control/check.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string>

#include "control/conditions.h"
#include "control/jobrun.h"
#include "control/loop.h"
#include "control/plan.h"
#include "control/program.h"
#include "control/methods.h"
#include "control/runspec.h"
#include "units/io.h"
#include "units/memory_sink.h"
#include "units/stop.h"

namespace {

struct Reach {
  int run = 0;          // the run being checked; 0 before the first
  long long conditions = 0;
};

// The settings of run `run`, validated as its run would validate them.
void check_condition(Io& io, const ProgramBlock& pb, const RunBlock& block, int run, int condition) {
  RunSpec rs;
  rs.run = run;
  rs.condition = condition;
  rs.nruns = pb.nruns;
  rs.pthresh = pb.pthresh;
  rs.fmode = pb.modes[0];
  rs.omode = pb.modes[1];
  runspec(io, rs, block.condition);
  read_methods(io, block.condition);
  precheck(io, rs);
}

void check_runs(Io& io, Unit& out, Reach& reach) {
  const ProgramBlock pb = read_program_block(io);
  const JobSettings job = job_settings(pb);
  RunBlock block;
  skip_runs(io, block, job, pb.first - 1, 1);
  for (long long run = pb.first; run <= pb.last();) {
    reach.run = static_cast<int>(run);
    const int condition = next_run(io, block, reach.run);
    check_condition(io, pb, block, reach.run, condition);
    ++reach.conditions;
    // The other runs of the condition have the same settings.
    const long long left = std::min((block.index + 1) * block.repeat - block.served, pb.last() - run);
    skip_runs(io, block, job, left, reach.run + 1);
    run += left + 1;
  }
  // Refused before any run, as the job refuses it.
  reach.run = 0;
  condition_limit(io, pb, reach.conditions);
  out.free().a("Checked quintrel.cnl:").i(static_cast<long long>(pb.nruns)).a(" runs in").i(reach.conditions).a(
      " conditions");
}

}  // namespace

int check(Platform& plat) {
  MemorySink text;
  const int status = check_file(plat, text);
  plat.console(1).write(text.text);
  plat.console(1).flush();
  return status;
}

int check_file(Platform& plat, Sink& sink) {
  Io io(plat);
  Unit out;
  out.attach(sink, "standard output");
  // Messages reach standard output from the stop's records alone, so that
  // each shows once, as the job would show it; the report is never opened.
  io.u6.close();
  if (!plat.exists("quintrel.cnl")) {
    out.free().a("Quintrel.cnl file does not exist in the working directory");
    return 1;
  }
  int status = 0;
  io.cnl = plat.open_read("quintrel.cnl", status);
  if (!io.cnl) {
    out.free().a("**** Error on opening control file 1 ").i(status).a(": quintrel.cnl: ").a(plat.reason(status));
    return 1;
  }
  Reach reach;
  try {
    check_runs(io, out, reach);
    return 0;
  } catch (const Stop& s) {
    for (const std::string& r : s.records) out.line(r);
  } catch (const std::bad_alloc&) {
    out.line(" Unable to allocate work space: out of memory");
  }
  if (reach.run == 0) {
    out.free().a("The job would stop before its first run");
  } else {
    out.free().a("The job would stop in run").i(reach.run);
  }
  return 1;
}
