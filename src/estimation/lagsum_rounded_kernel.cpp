// The lag sums of lagsums (see lagsum.h) for one processor level. Built
// without contraction: a product and its addition are never fused into one
// rounding, so these sums are the same at every level.
#include "estimation/lagsum_kernel.h"
#include "estimation/lagsum_sweep.h"
#include "units/kernel_level.h"

template <>
void lagsums_rounded<kKernelLevel>(const double* w, std::size_t len, std::size_t avail, int k0,
                                   int nk, double* s) {
  sweep_here(w, len, avail, k0, nk, s);
}
