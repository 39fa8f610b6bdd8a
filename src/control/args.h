// args: the command line and the environment.
//   quintrel [--jobs N] [--check | --part K/N | --merge] [DIR]
//   quintrel [--jobs N] --resume [--part K/N] [DIR]
//   quintrel --help | --version
// DIR is the job's directory: it holds quintrel.cnl and receives the
// outputs (default the working directory). The environment variable
// QUINTREL_CPU may choose the processor level of the numerical kernels.
#pragma once

#include <string>
#include <string_view>

class Platform;

// Returned by args when the program is to run.
inline constexpr int kRunProgram = -1;
// Exit status after an argument the program does not take.
inline constexpr int kUsageStatus = 2;

// Largest --jobs count and largest number of parts of --part K/N.
inline constexpr int kMaxJobs = 1024;
inline constexpr int kMaxParts = 100000;

struct Options {
  enum class Mode { kRun, kCheck, kPart, kMerge, kResume };
  Mode mode = Mode::kRun;
  int jobs = 1;            // worker threads of --jobs; 0 every core the process may run on
  bool jobs_given = false; // --jobs was on the command line
  bool resume = false;      // --resume (with --part: the part goes on)
  int part = 0;            // --part K/N: K (1-based) …
  int parts = 0;           // … and N
  std::string dir = ".";   // the job's directory
};

// Looks at the arguments argv[1 … argc−1] (argv[0] is the program's name):
// - "--help" alone: appends the help text to out, returns 0;
// - "--version" alone: appends "quintrel version 2-16-2007" and a line end
//   to out, returns 0 (the version date of the closing block of ARfit.out);
// - otherwise the options above, in any order, each at most once, and at
//   most one DIR: fills `opt` and returns kRunProgram;
// - anything else (an unknown option, a malformed or out-of-range number,
//   two modes, two directories): appends one line to err naming the
//   argument, returns kUsageStatus (2).
// The caller writes out to standard output and err to standard error and
// exits with the status; no file is opened here.
int args(int argc, const char* const* argv, Options& opt, std::string& out, std::string& err);

// The threads a job runs with, the one place --jobs is resolved: N of
// --jobs N, and for --jobs 0 every core of the process's affinity mask
// (Platform::cores, at least 1).
int job_threads(Platform& plat, const Options& opt);

// The environment variable that forces a processor level.
inline constexpr const char* kCpuVariable = "QUINTREL_CPU";

// Applies the value of QUINTREL_CPU (null when it is not set):
// - null or empty: the kernels run this machine's level; returns kRunProgram;
// - a level's name (baseline, x86-64-v2, x86-64-v3, x86-64-v4) at or below
//   the machine's: the kernels run that level (force_cpu_level, units/cpu.h);
//   returns kRunProgram;
// - a level above the machine's: appends "QUINTREL_CPU=x86-64-v4 is above
//   this processor's level, x86-64-v3" (the names as they are) and a line
//   end to err, returns kUsageStatus;
// - any other text: appends "QUINTREL_CPU=" + the value + " is not a
//   processor level: baseline, x86-64-v2, x86-64-v3 or x86-64-v4" and a
//   line end to err, returns kUsageStatus; a byte of the value that is not
//   printable ASCII is shown as ?.
// Nothing changes when the value is refused. The caller exits with the
// status before it opens any file.
int cpu_setting(const char* value, std::string& err);

// `text` with every byte that is not printable ASCII shown as ?, for
// echoing what the user typed (a directory name, an option) to a terminal.
std::string shown(std::string_view text);
