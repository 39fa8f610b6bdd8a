// The values of one run, handed from stage to stage: RunSpec, the run's
// settings; Work, its work arrays; Levels, what the synthesis hands on;
// Fit, what the estimation hands on.
#pragma once

#include <algorithm>
#include <complex>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

struct RunSpec {
  // From the driver.
  int run = 0;          // number of this run, 1-based
  int nruns = 0;        // number of runs of the job
  float pthresh = 0;    // p-value threshold of the AR fit, in (0, 1]
  char fmode = 'n';     // forecast mode: n none, f fitted model, w random walk
  char omode = 'n';     // output mode: n one run, r several runs (Sim.log), d one run with AR.data
  int condition = 1;    // number of the run's condition in the control file, 1-based

  // From the run block.
  int n = 0;                // sample size, at least 1
  char innov = 'g';         // innovations: g gaussian, d double tailed exponential, e exponential, u uniform, l log normal
  std::string innov_name;   // its label, 25 characters
  int p = 0;                // AR order (0 for an MA model), 0 … 20
  int q = 0;                // MA order (0 for an AR model), 0 … 20
  char trend = 'n';         // n none, t curve, s stochastic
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
  int ndraw() const { return std::max(ntotal, n + nstart + q); }
};

// The allocator of a series array: an element that resize adds is left
// unset rather than zeroed (assign still sets every element), so that an
// array the run writes before it reads costs no pass of its own and no page
// of it is touched before the run needs it.
template <class T>
struct SeriesAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = SeriesAllocator<U>;
  };
  SeriesAllocator() = default;
  template <class U>
  SeriesAllocator(const SeriesAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using SeriesArray = std::vector<float, SeriesAllocator<float>>;

// Work arrays of one run. Index 0 holds what the formulas call element 1.
struct Work {
  std::vector<float> a;       // m + 1: simulated coefficients a(1 … order), generator sign
  SeriesArray x;              // ntotal + 1: the series x(1 … n + nstart)
  std::vector<float> s;       // max(p, 150): standard errors of the fit
  SeriesArray e;              // innovations, then first differences, then trend regressors
  SeriesArray r;              // ntotal + 1: generator work, then residuals
  std::vector<double> c;      // m + 1: fitted coefficients phi
  std::vector<double> v;      // fitlag^2
  std::vector<int> in;        // m + 1: retained lags
  std::vector<double> mag;    // order: root magnitudes
  std::vector<double> freq;   // order: root angles (radians); 1e27 marks a real root
  std::vector<std::complex<double>> root;  // order: simulated roots
};

// What the synthesis hands on to the estimation and the forecast.
struct Levels {
  float xn = 0;      // x(n) before differencing
  float first = 0;   // x(1) before differencing (set when differenced)
  float dmean = 0;   // mean first difference (set when differenced)
};

// What the estimation hands on to the forecast.
struct Fit {
  float mu = 0;        // mean of the fitted series x(1 … n)
  float ticept = 0;    // least-squares trend estimates, single precision
  float tb1 = 0;
  float tb2 = 0;
  int count = 0;       // retained lags; lags in w.in, coefficients phi in w.c
};
