// quintrel: batch experiments with autoregressive model fitting on simulated
// time series. Reads quintrel.cnl in the job's directory (see control/args.h
// for the command line, and the processor level from QUINTREL_CPU).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "control/args.h"
#include "control/check.h"
#include "control/quintrel.h"
#include "control/scale.h"
#include "units/system_platform.h"

int main(int argc, char** argv) {
  std::string out, err;
  Options opt;
  int status = args(argc, argv, opt, out, err);
  if (status == kRunProgram) status = cpu_setting(std::getenv(kCpuVariable), err);
  if (status != kRunProgram) {
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    return status;
  }
  // The name as typed, its control bytes shown as ?, and why it cannot be
  // the job's directory.
  if (const std::string why = directory_problem(opt.dir); !why.empty()) {
    const std::string said = why == "is not a directory" ? why : "cannot be entered: " + why;
    std::fputs(("quintrel: " + shown(opt.dir) + " " + said + " (quintrel --help tells more)\n").c_str(), stderr);
    return kUsageStatus;
  }
  SystemPlatform platform(opt.dir);
  if (opt.mode == Options::Mode::kCheck) return check(platform);
  return scale_out(platform, opt);
}
