// The program driver (see quintrel.h): open the control file and the
// report, read the program block, open the job's files, run the runs,
// write the closing block.
#include "control/quintrel.h"

#include <exception>
#include <new>
#include <string>

#include "control/block.h"
#include "control/charead.h"
#include "control/head.h"
#include "control/loop.h"
#include "control/numread.h"
#include "control/rnumread.h"
#include "control/seedread.h"
#include "units/io.h"
#include "units/stop.h"

namespace {

// Lines of the program block.
constexpr int kProgramBlockLines = 7;
// Report unit handed to every run.
constexpr int kReportUnit = 3;
// Version date written by the closing block.
constexpr int kVersionMonth = 2, kVersionDay = 16, kVersionYear = 2007;
// A seed taken from the clock is cut below 10^18 so that it can always be
// given back as a seed setting of at most kSeedDigits digits.
constexpr std::uint64_t kSeedModulus = 1000000000000000000ULL;
// Characters of the forecast value kept for its keyword tests.
constexpr std::size_t kValueText = 20;

// The settings of the program block.
struct ProgramBlock {
  int nruns = 0;
  float pthresh = 0;
  char modes[2] = {'n', 'n'};   // forecast mode, output mode (see RunSpec)
  int seed_status = 1;          // seedread's status
  std::uint64_t seed = 0;       // set when seed_status is 0
};

void open_control_and_report(Io& io) {
  if (!io.plat.exists("quintrel.cnl"))
    stop({&io.u6}, {FreeLine().a("Quintrel.cnl file does not exist in the working directory")});
  int status = 0;
  io.cnl = io.plat.open_read("quintrel.cnl", status);
  if (!io.cnl) stop({&io.u6}, {FreeLine().a("**** Error on opening control file 1 ").i(status)});
  open_or_stop(io, io.u3, "ARfit.out", "**** Error on opening output file ");
}

// Forecast mode of a one-run job from the forecast setting: n none, f the
// fitted model ("fitted"), w random walk; the last keyword found decides.
char forecast_mode(const std::string& buf, Io& io) {
  int pos = 0, ier = 0;
  std::string value;
  char mode = 'n';
  charead("ecast", buf, "= ", pos, ier, io.u0, value);
  if (ier != 0) return mode;
  std::string v = value.substr(0, kValueText);
  if (v.find("no") != std::string::npos) mode = 'n';
  if (v.find("itt") != std::string::npos) mode = 'f';
  if (v.find("walk") != std::string::npos) mode = 'w';
  return mode;
}

ProgramBlock read_program_block(Io& io) {
  std::string buf;
  readblock(*io.cnl, kProgramBlockLines, buf, {&io.u3, &io.u6}, {&io.u3, &io.u6}, "program block");
  ProgramBlock pb;
  int pos = 0, ier = 0;
  numread("runs", buf, "= ", pos, ier, io.u0, pb.nruns);
  if (ier == 1) stop({&io.u3, &io.u6}, {FreeLine().a("The string runs= is not in the cnl file")});
  if (ier != 0) pb.nruns = 0;

  rnumread("hreshold", buf, "= ", pos, ier, io.u0, pb.pthresh);
  if (ier != 0) pb.pthresh = 0;
  if (pb.pthresh <= 0 || pb.pthresh > 1)
    stop({&io.u3, &io.u6}, {FreeLine().a("t value threshold ").r(pb.pthresh).a(" out of bounds")});

  if (pb.nruns == 1) pb.modes[0] = forecast_mode(buf, io);
  if (pb.nruns > 1) pb.modes[1] = 'r';
  if (buf.find("data") != std::string::npos && pb.nruns == 1) pb.modes[1] = 'd';
  pb.seed_status = seedread(buf, pb.seed);
  return pb;
}

void open_job_files(Io& io, const ProgramBlock& pb) {
  if (pb.modes[0] != 'n') open_or_stop(io, io.u4, "Forecast.out", "**** Error on opening Forecast.out file ");
  if (pb.modes[1] == 'r') open_or_stop(io, io.u7, "Sim.log", "**** Error on opening Sim.log file ");
  if (pb.modes[1] == 'd') open_or_stop(io, io.u2, "AR.data", "**** Error on opening file ar.data ");
}

// The job's seed: the setting, or the clock's when there is none.
void choose_seed(Io& io, const ProgramBlock& pb) {
  if (pb.seed_status == 0) {
    io.seed = pb.seed;
  } else if (pb.seed_status == 1) {
    io.seed = io.plat.clock_seed() % kSeedModulus;
  } else {
    stop({&io.u3, &io.u6},
         {FreeLine().a("The value of seed= must be a non-negative integer of up to 18 digits followed by a blank")});
  }
  if (pb.nruns >= 1) io.u6.free().a("Random seed =").i(static_cast<long long>(io.seed));
}

void banner(Unit& u, int run) {
  u.rec().x(15).a("|").c('=', 14).a("|");
  u.rec().x(15).a("| Run No. ").i(run, 3).a("  |");
  u.rec().x(15).a("|").c('=', 14).a("|");
  u.empty();
}

// Writes out what the run wrote. A write refused during the run (a full
// disk, say) stops the program here, naming the file: the run's records
// after the refusal are the only ones lost.
void flush_run(Io& io) {
  for (Unit* u : {&io.u3, &io.u7, &io.u2, &io.u4}) u->flush();
  for (Unit* u : {&io.u3, &io.u7, &io.u2, &io.u4}) {
    std::string refusal = u->take_refusal();
    if (!refusal.empty()) stop({&io.u0}, {refusal});
  }
}

void run_loop(Io& io, const ProgramBlock& pb) {
  for (int run = 1; run <= pb.nruns; ++run) {
    if (pb.nruns > 1) banner(io.u3, run);
    loop(io, run, pb.nruns, pb.pthresh, pb.modes, kReportUnit);
    flush_run(io);
  }
}

void program(Io& io) {
  open_control_and_report(io);
  const float start = static_cast<float>(io.plat.cpu_seconds());
  const ProgramBlock pb = read_program_block(io);
  open_job_files(io, pb);
  choose_seed(io, pb);
  run_loop(io, pb);
  float elapsed = 0;
  head(io, kVersionMonth, kVersionDay, kVersionYear, start, elapsed, io.u3);
}

// Whatever ended the program, every file keeps what was written to it; a
// refused write not yet reported is reported now. Returns false then.
bool close_all(Io& io) {
  bool ok = true;
  for (Unit* u : {&io.u3, &io.u7, &io.u2, &io.u4}) {
    u->close();
    std::string refusal = u->take_refusal();
    if (refusal.empty()) continue;
    io.u0.line(refusal);
    ok = false;
  }
  return ok;
}

}  // namespace

int quintrel(Platform& plat) {
  Io io(plat);
  int status = 0;
  try {
    program(io);
  } catch (const Stop&) {
    status = 1;
  } catch (const std::bad_alloc&) {
    status = 1;
    io.u0.line("Unable to allocate work space: out of memory");
  } catch (const std::exception& e) {
    status = 1;
    io.u0.line(std::string("Internal error: ") + e.what());
  }
  if (!close_all(io)) status = 1;
  io.u0.line("Program Completed");
  io.u0.line("Press Enter to Continue.");
  if (plat.interactive()) plat.wait_for_line();
  return status;
}
