// The lag sums of lagsums_of_floats (see lagsum.h) for one processor level.
// Built with contraction: a product of two floats is exact in double, so a
// fused multiply-add rounds exactly as the separate multiplication and
// addition would, and the levels that have it may use it.
#include "estimation/lagsum_kernel.h"
#include "estimation/lagsum_sweep.h"
#include "units/kernel_level.h"

template <>
void lagsums_exact<kKernelLevel>(const double* w, std::size_t len, std::size_t avail, int k0,
                                 int nk, double* s) {
  sweep_here(w, len, avail, k0, nk, s);
}
