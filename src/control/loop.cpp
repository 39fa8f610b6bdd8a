// One run of the job (see loop.h).
#include "control/loop.h"

#include "control/runspec.h"
#include "reports/forecast.h"
#include "reports/results.h"
#include "synthesis/series.h"

void loop(Io& io, int run, int nruns, float pthresh, const char modes[2], int iout) {
  RunSpec rs;
  rs.run = run;
  rs.nruns = nruns;
  rs.pthresh = pthresh;
  rs.fmode = modes[0];
  rs.omode = modes[1];
  rs.iout = iout;
  runspec(io, rs);

  Work w;
  allocate(io, rs, w);
  Levels lv;
  if (!synthesise(io, rs, w, lv)) return;
  Fit fit;
  if (!estimate(io, rs, w, lv, fit)) return;
  if (rs.nruns == 1 && rs.fmode != 'n') forecast(io, rs, w, lv, fit);
  // The work arrays are released with w.
}
