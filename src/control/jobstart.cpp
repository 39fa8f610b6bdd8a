// The steps that start a job (see jobstart.h).
#include "control/jobstart.h"

#include <cstdint>

#include "study/csv.h"
#include "units/stop.h"

namespace {

// A seed taken from the clock is cut below 10^18 so that it can always be
// given back as a seed setting of at most kSeedDigits digits.
constexpr std::uint64_t kSeedModulus = 1000000000000000000ULL;

}  // namespace

void start_figures(Study& study, const ProgramBlock& pb, std::uint64_t seed) {
  study.fig.plots = pb.plots;
  study.fig.html = pb.html;
  study.fig.tables = pb.tables;
  study.fig.job = PageJob{pb.nruns, pb.pthresh, seed, pb.first};
}

void open_control(Io& io) {
  if (!io.plat.exists("quintrel.cnl"))
    stop({&io.u6}, {FreeLine().a("Quintrel.cnl file does not exist in the working directory")});
  int status = 0;
  io.cnl = io.plat.open_read("quintrel.cnl", status);
  if (!io.cnl)
    stop({&io.u6}, {FreeLine().a("**** Error on opening control file 1 ").i(status).a(": quintrel.cnl: ").a(
                        io.plat.reason(status))});
}

void open_job_files(Io& io, const ProgramBlock& pb) {
  if (pb.summary) {
    open_or_stop(io, io.u10, "Summary.out", "**** Error on opening Summary.out file ");
    open_or_stop(io, io.u11, "Summary.csv", "**** Error on opening Summary.csv file ");
  }
  if (pb.modes[0] != 'n') open_or_stop(io, io.u4, "Forecast.out", "**** Error on opening Forecast.out file ");
  // A brief job writes no Sim.log: its runs' tables are in the CSV files.
  if (pb.modes[1] == 'r' && !pb.brief) open_or_stop(io, io.u7, "Sim.log", "**** Error on opening Sim.log file ");
  if (pb.modes[1] == 'd') open_or_stop(io, io.u2, "AR.data", "**** Error on opening file ar.data ");
  if (pb.csv) {
    open_or_stop(io, io.u8, "Runs.csv", "**** Error on opening Runs.csv file ");
    open_or_stop(io, io.u9, "Lags.csv", "**** Error on opening Lags.csv file ");
    io.u8.line(runs_header(pb.methods));
    io.u9.line(lags_header(pb.methods));
  }
}

void choose_seed(Io& io, const ProgramBlock& pb) {
  // A malformed seed= was refused with the program block.
  io.seed = pb.seed_status == 0 ? pb.seed : io.plat.clock_seed() % kSeedModulus;
  if (pb.nruns >= 1) io.u6.free().a("Random seed =").i(static_cast<long long>(io.seed));
}

void start_job(Io& io, Study& study, const ProgramBlock& pb) {
  study.summary = pb.summary;
  study.job.nruns = pb.nruns;
  open_job_files(io, pb);
  choose_seed(io, pb);
  study.job.seed = io.seed;
  start_figures(study, pb, io.seed);
  figures_clear(io, study.fig);
}

void needs_seed(Io& io) {
  stop({&io.u6}, {FreeLine().a("The parts of a split job need seed= in the program block: parts made apart must "
                               "share one seed")});
}
