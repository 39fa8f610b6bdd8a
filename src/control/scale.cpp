// The job as the command line asks (see scale.h).
#include "control/scale.h"

#include "control/check.h"
#include "control/quintrel.h"
#include "units/memory_sink.h"

int scale_out(Platform& plat, const Options& opt) {
  const bool plain = opt.mode == Options::Mode::kRun && opt.jobs == 1;
  if (!plain) {
    MemorySink text;
    if (check_file(plat, text) != 0) {
      plat.console(1).write(text.text);
      plat.console(1).flush();
      return 1;
    }
  }
  return quintrel(plat, opt);
}
