// The command line (see args.h).
#include "control/args.h"

#include <string_view>

#include "control/version.h"
#include "units/cpu.h"
#include "units/platform.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: quintrel [--jobs N] [--check | --part K/N | --merge] [DIR]\n"
    "       quintrel [--jobs N] --resume [--part K/N] [DIR]\n"
    "       quintrel --help | --version\n"
    "\n"
    "  DIR            the job's directory: it holds quintrel.cnl and receives the\n"
    "                 outputs (default: the working directory)\n"
    "  --check        read the whole control file and check every run's settings;\n"
    "                 print one line (runs, conditions) or the first stop; write\n"
    "                 no file\n"
    "  -j, --jobs N   run the job with N worker threads (0: every core); the\n"
    "                 outputs are those of the job run in one process\n"
    "  --part K/N     run the K-th of N contiguous shares of the job's runs into\n"
    "                 DIR/parts/K-of-N/ (needs seed= in the control file)\n"
    "  --merge        check the parts of DIR/parts and write the job's outputs\n"
    "  --resume       go on with the job (or with --part K/N the part) that an\n"
    "                 interrupt or a kill ended, after its last complete run; the\n"
    "                 outputs end as those of the job run without a break\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "quintrel simulates AR(p) and MA(q) time series, fits AR models to them by\n"
    "iterative elimination of insignificant lags and reports the estimates,\n"
    "the roots, the statistics of the series and the residuals, a whiteness\n"
    "test and forecasts. A job is set up entirely in the control file; the\n"
    "options above only say where and how its runs are made.\n"
    "\n"
    "Reads, in the job's directory:\n"
    "  quintrel.cnl   the control file: a program block, then one run block per run\n"
    "Writes, in the job's directory (replacing files of the same name):\n"
    "  ARfit.out      the run report, always\n"
    "  Sim.log        the coefficient tables of a job of two or more runs\n"
    "  AR.data        the simulated series of a one-run job (program block word data)\n"
    "  Forecast.out   the forecasts of a one-run job with a forecast setting\n"
    "  Runs.csv       one row per run, when the program block holds the word csv\n"
    "  Lags.csv       one row per run and retained lag, with Runs.csv\n"
    "  Summary.out    the results by conditions, when the program block holds\n"
    "                 the word summary (jobs of two or more runs)\n"
    "  Summary.csv    the same measures as data, with Summary.out\n"
    "  Plots/         each plot's gnuplot script, data and SVG (word plots)\n"
    "  Report.html    a page of the settings, tables and plots (word html)\n"
    "  Tables/        a study's measures as LaTeX and Markdown tables (word tables)\n"
    "  parts/K-of-N/  the outputs of one part of a split job (--part)\n"
    "The word brief (with csv or summary) leaves the per-run sections out of\n"
    "ARfit.out and writes no Sim.log.\n"
    "Standard output receives the messages and the job's random seed; standard\n"
    "error \"Program Completed\" at every end.\n"
    "\n"
    "Exit status: 0 after a normal end, 1 after an error stop, 2 after a wrong\n"
    "argument or a wrong QUINTREL_CPU, 128 + the signal after SIGINT or SIGTERM\n"
    "(the run in progress is finished and the partial summary written).\n"
    "\n"
    "Environment:\n"
    "  QUINTREL_CPU   baseline, x86-64-v2, x86-64-v3 or x86-64-v4: run the\n"
    "                 numerical kernels built for that processor level instead\n"
    "                 of this machine's own (never a higher one); every level\n"
    "                 gives the same results, bit for bit\n"
    "\n"
    "The control file, every setting and output file, and the methods behind\n"
    "every number are described in the manual page (man quintrel) and in\n"
    "README.md and docs/ at the top of the source tree.\n";

// A whole number of at most 9 digits in [lo, hi]; false otherwise.
bool whole(std::string_view text, int lo, int hi, int& value) {
  if (text.empty() || text.size() > 9) return false;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return false;
  value = static_cast<int>(v);
  return true;
}

// K/N with 1 <= K <= N <= kMaxParts.
bool part_of(std::string_view text, int& k, int& n) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return false;
  return whole(text.substr(slash + 1), 1, kMaxParts, n) && whole(text.substr(0, slash), 1, n, k);
}

// The command line read so far.
struct Reading {
  Options& opt;
  std::string& err;
  bool mode_given = false;
  bool dir_given = false;

  int refuse(const std::string& why) {
    err += "quintrel: " + why + " (quintrel --help tells more)\n";
    return kUsageStatus;
  }
  bool set_mode(Options::Mode m) {
    if (mode_given) return false;
    mode_given = true;
    opt.mode = m;
    return true;
  }
};

constexpr const char* kOneMode = "only one of --check, --part, --merge and --resume may be given";

// Takes argv[i] (and its value, moving i past it); kRunProgram or the
// status of a refusal.
int take(Reading& r, int argc, const char* const* argv, int& i) {
  const std::string_view a = argv[i];
  Options& opt = r.opt;
  if (a == "--jobs" || a == "-j") {
    if (opt.jobs_given) return r.refuse("--jobs is given twice");
    if (i + 1 >= argc || !whole(argv[i + 1], 0, kMaxJobs, opt.jobs))
      return r.refuse(std::string(a) + " takes a number of worker threads from 0 to " + std::to_string(kMaxJobs));
    opt.jobs_given = true;
    ++i;
  } else if (a == "--check" || a == "--merge") {
    if (!r.set_mode(a == "--check" ? Options::Mode::kCheck : Options::Mode::kMerge)) return r.refuse(kOneMode);
  } else if (a == "--part") {
    if (opt.part != 0) return r.refuse("--part is given twice");
    if (i + 1 >= argc || !part_of(argv[i + 1], opt.part, opt.parts))
      return r.refuse("--part takes K/N with 1 <= K <= N <= " + std::to_string(kMaxParts));
    ++i;
  } else if (a == "--resume") {
    if (opt.resume) return r.refuse("--resume is given twice");
    opt.resume = true;
  } else if (a.empty()) {
    return r.refuse("an empty argument is neither an option nor a directory");
  } else if (a[0] == '-') {
    return r.refuse("unknown option " + shown(std::string(a).substr(0, 40)));
  } else {
    if (r.dir_given) return r.refuse("only one directory may be given");
    r.dir_given = true;
    opt.dir = std::string(a);
  }
  return kRunProgram;
}

// --part is a mode of its own, or the part that --resume continues.
int settle(Reading& r) {
  if (r.opt.part != 0 && !r.opt.resume && !r.set_mode(Options::Mode::kPart)) return r.refuse(kOneMode);
  if (r.opt.resume && !r.set_mode(Options::Mode::kResume)) return r.refuse(kOneMode);
  return kRunProgram;
}

}  // namespace

std::string shown(std::string_view text) {
  std::string s;
  for (const char c : text) s += c >= ' ' && c <= '~' ? c : '?';
  return s;
}

int args(int argc, const char* const* argv, Options& opt, std::string& out, std::string& err) {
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
  opt = Options{};
  Reading r{opt, err};
  for (int i = 1; i < argc; ++i)
    if (int status = take(r, argc, argv, i); status != kRunProgram) return status;
  return settle(r);
}

int cpu_setting(const char* value, std::string& err) {
  if (value == nullptr || *value == '\0') return kRunProgram;
  const std::string_view name = value;
  const std::optional<CpuLevel> level = cpu_level_named(name);
  if (!level) {
    err += std::string(kCpuVariable) + "=" + shown(name) +
           " is not a processor level: baseline, x86-64-v2, x86-64-v3 or x86-64-v4\n";
    return kUsageStatus;
  }
  if (!force_cpu_level(*level)) {
    err += std::string(kCpuVariable) + "=" + std::string(name) + " is above this processor's level, " +
           std::string(kCpuLevelNames[static_cast<std::size_t>(machine_level())]) + "\n";
    return kUsageStatus;
  }
  return kRunProgram;
}

int job_threads(Platform& plat, const Options& opt) { return opt.jobs == 0 ? plat.cores() : opt.jobs; }
