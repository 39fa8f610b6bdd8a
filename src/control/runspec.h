// RunSpec: the settings of one run, read from its run block of the
// control file, validated, and announced in the run report; and Work, the
// run's work arrays.
#pragma once

#include <complex>
#include <string>
#include <vector>

#include "units/io.h"

struct RunSpec {
  // From the driver.
  int run = 0;          // number of this run, 1-based
  int nruns = 0;        // number of runs of the job
  float pthresh = 0;    // p-value threshold of the AR fit, in (0, 1]
  char fmode = 'n';     // forecast mode: n none, f fitted model, w random walk
  char omode = 'n';     // output mode: n one run, r several runs (Sim.log), d one run with AR.data
  int iout = 3;         // report unit

  // From the run block.
  int n = 0;                // sample size, at least 1
  char innov = 'g';         // innovations: g gaussian, d double tailed exponential, e exponential, u uniform, l log normal
  std::string innov_name;   // its label, 25 characters
  int p = 0;                // AR order (0 for an MA model), 0 … 20
  int q = 0;                // MA order (0 for an AR model), 0 … 20
  char trend = '\0';        // n none, t curve, s stochastic
  int fitlag = 0;           // largest lag of the AR fit; 0 or less: no fit; at most 100
  float rmag = 0;           // largest root magnitude, > 0 (<= 1 for an AR model)
  float rfreq = 0;          // frequency of the first root, cycles per sample, in (0, 0.5]
  float sig = 0;            // innovation standard deviation, >= 0
  char detrend = 'n';       // n none, d least-squares curve fit
  int ndiff = 0;            // differencing order 0, 1 or 2
  float icept = 0;          // curve trend intercept
  float slope = 0;          // curve trend linear coefficient, or the drift of the stochastic trend
  float quad = 0;           // curve trend quadratic coefficient

  // Derived.
  int nstart = 50;          // values generated beyond n: the forecast horizon
  int nburn = 0;            // burn-in of the AR recursion, never negative
  int ntotal = 0;           // p + 51 + n + nburn

  int order() const { return p > 0 ? p : q; }
  // Number of innovations drawn: ntotal, and never fewer than the moving
  // average filter reads (n + nstart + q).
  int ndraw() const;
};

// Work arrays of one run. Index 0 holds what the formulas call element 1.
struct Work {
  std::vector<float> a;       // m + 1: simulated coefficients a(1 … order), generator sign
  std::vector<float> x;       // ntotal + 1: the series x(1 … n + nstart)
  std::vector<float> s;       // max(p, 150): standard errors of the fit
  std::vector<float> e;       // innovations, then first differences, then trend regressors
  std::vector<float> r;       // ntotal + 1: generator work, then residuals
  std::vector<double> c;      // m + 1: fitted coefficients phi
  std::vector<double> v;      // fitlag^2
  std::vector<int> in;        // m + 1: retained lags
  std::vector<double> mag;    // order: root magnitudes
  std::vector<double> freq;   // order: root angles (radians); 1e27 marks a real root
  std::vector<std::complex<double>> root;  // order: simulated roots
};

// Burn-in for a largest root magnitude: the nearest integer to
// -4 / log10(max(0.9, rmag) - 0.00001) in single precision steps (0.5 gives
// 87, 0.95 gives 180, 0.99 gives 916); 0 when that is negative or not finite
// (an MA model with rmag above 1).
int burnin(float rmag);

// Reads the next run block from io.cnl into `rs` (whose driver fields are
// set), validates it, writes the model header and the fit header to the
// report and derives the lengths. Every failed check writes its message and
// throws Stop.
void runspec(Io& io, RunSpec& rs);

// Obtains the run's work arrays, zero-filled. On failure writes "Unable to
// allocate work space for arrays" to the report and throws Stop.
void allocate(Io& io, const RunSpec& rs, Work& w);
