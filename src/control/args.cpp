// The command line (see args.h).
#include "control/args.h"

#include <string_view>

#include "control/version.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: quintrel             run the job described by quintrel.cnl\n"
    "       quintrel --help      show this text\n"
    "       quintrel --version   show the version\n"
    "\n"
    "quintrel simulates AR(p) and MA(q) time series, fits AR models to them by\n"
    "iterative elimination of insignificant lags and reports the estimates,\n"
    "the roots, the statistics of the series and the residuals, a whiteness\n"
    "test and forecasts. It takes no other arguments and no options: a job is\n"
    "set up entirely in the control file.\n"
    "\n"
    "Reads, in the working directory:\n"
    "  quintrel.cnl   the control file: a program block, then one run block per run\n"
    "Writes, in the working directory (replacing files of the same name):\n"
    "  ARfit.out      the run report, always\n"
    "  Sim.log        the coefficient tables of a job of two or more runs\n"
    "  AR.data        the simulated series of a one-run job (program block word data)\n"
    "  Forecast.out   the forecasts of a one-run job with a forecast setting\n"
    "  Runs.csv       one row per run, when the program block holds the word csv\n"
    "  Lags.csv       one row per run and retained lag, with Runs.csv\n"
    "  Summary.out    the results by groups of identical runs, when the program\n"
    "                 block holds the word summary (jobs of two or more runs)\n"
    "Standard output receives the messages and the job's random seed; standard\n"
    "error \"Program Completed\" at every end.\n"
    "\n"
    "Exit status: 0 after a normal end, 1 after an error stop, 2 after a wrong\n"
    "argument.\n"
    "\n"
    "The control file, every setting and output file, and the methods behind\n"
    "every number are described in README.md at the top of the source tree.\n";

}  // namespace

int args(int argc, const char* const* argv, std::string& out, std::string& err) {
  if (argc <= 1) return kRunProgram;
  if (argc == 2) {
    const std::string_view a = argv[1];
    if (a == "--help") {
      out += kHelp;
      return 0;
    }
    if (a == "--version") {
      out += "quintrel version " + std::to_string(kVersionMonth) + "-" + std::to_string(kVersionDay) + "-" +
             std::to_string(kVersionYear) + "\n";
      return 0;
    }
  }
  err += "quintrel takes no arguments: it reads quintrel.cnl in the working directory (quintrel --help tells more)\n";
  return kUsageStatus;
}
