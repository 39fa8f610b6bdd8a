// The sums of the method estimators (see arsums.h): the version for the
// processor level in force.
#include "estimation/arsums.h"

#include "estimation/arsums_kernel.h"
#include "units/cpu.h"

namespace {

// Routes each public sum to the kernel built for the processor level in force. Each table holds
// one kernel's instantiations in rising level order, and the wrappers pass their arguments
// unchanged to the entry that version picks. Keep that order in every table: a missing trailing
// entry still compiles, as a null pointer.
constexpr std::array<SumFloatsFn*, kCpuLevels> k_sum_floats = {
    sum_floats_at<CpuLevel::baseline>, sum_floats_at<CpuLevel::x86_64_v2>,
    sum_floats_at<CpuLevel::x86_64_v3>, sum_floats_at<CpuLevel::x86_64_v4>};
constexpr std::array<SumDoublesFn*, kCpuLevels> k_sum_doubles = {
    sum_doubles_at<CpuLevel::baseline>, sum_doubles_at<CpuLevel::x86_64_v2>,
    sum_doubles_at<CpuLevel::x86_64_v3>, sum_doubles_at<CpuLevel::x86_64_v4>};
constexpr std::array<CentredSquaresFn*, kCpuLevels> k_centred_squares = {
    centred_squares_at<CpuLevel::baseline>, centred_squares_at<CpuLevel::x86_64_v2>,
    centred_squares_at<CpuLevel::x86_64_v3>, centred_squares_at<CpuLevel::x86_64_v4>};
constexpr std::array<ArResidualsFn*, kCpuLevels> k_ar_residuals = {
    ar_residuals_at<CpuLevel::baseline>, ar_residuals_at<CpuLevel::x86_64_v2>,
    ar_residuals_at<CpuLevel::x86_64_v3>, ar_residuals_at<CpuLevel::x86_64_v4>};
constexpr std::array<BurgSumsFn*, kCpuLevels> k_burg_sums = {
    burg_sums_at<CpuLevel::baseline>, burg_sums_at<CpuLevel::x86_64_v2>,
    burg_sums_at<CpuLevel::x86_64_v3>, burg_sums_at<CpuLevel::x86_64_v4>};
constexpr std::array<BurgStepFn*, kCpuLevels> k_burg_step = {
    burg_step_at<CpuLevel::baseline>, burg_step_at<CpuLevel::x86_64_v2>,
    burg_step_at<CpuLevel::x86_64_v3>, burg_step_at<CpuLevel::x86_64_v4>};

}  // namespace

double sum_of(const float* x, std::size_t m) { return version(k_sum_floats)(x, m); }

double sum_of(const double* x, std::size_t m) { return version(k_sum_doubles)(x, m); }

double centred_squares(const float* x, std::size_t m, double c) {
  return version(k_centred_squares)(x, m, c);
}

// With np = 0 the lag loops do nothing, leaving e[i] = x[i] − c.
double ar_residuals(const float* x, std::size_t m, const double* phi, const int* L, int np,
                    double c, double* e) {
  return version(k_ar_residuals)(x, m, phi, L, np, c, e);
}

// For n = 10, p = 1 there are nine terms: t = 1 … 8 go through the lanes and f[9]·b[8] is the
// tail.
void burg_sums(const double* f, const double* b, std::size_t n, std::size_t p, double& num,
               double& den) {
  version(k_burg_sums)(f, b, n, p, num, den);
}

// Elements of fo and bo below p stay unwritten. Separate outputs matter because the kernel rereads
// f[t−1] and b[t−2] after storing earlier results.
void burg_step(const double* f, const double* b, double* fo, double* bo, std::size_t n,
               std::size_t p, double kp, double& num, double& den) {
  version(k_burg_step)(f, b, fo, bo, n, p, kp, num, den);
}
