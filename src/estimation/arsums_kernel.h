// arsums_kernel: the versions of the sums of the method estimators (see
// arsums.h), one per processor level, from arsums_kernel.cpp; arsums.cpp
// chooses among them.
#pragma once

#include <cstddef>

#include "units/cpu.h"

// Each sum runs in eight interleaved partial sums (the index from the
// sum's first term mod 8) added in order 0 … 7 and then the remainder, and
// no product and its addition or subtraction is fused into one rounding, so
// every level gives the same bits (arsums.h states each sum).
using SumFloatsFn = double(const float* x, std::size_t m);
using SumDoublesFn = double(const double* x, std::size_t m);
using CentredSquaresFn = double(const float* x, std::size_t m, double c);
using ArResidualsFn = double(const float* x, std::size_t m, const double* phi, const int* L, int np,
                             double c, double* e);
using BurgSumsFn = void(const double* f, const double* b, std::size_t n, std::size_t p, double& num,
                        double& den);
using BurgStepFn = void(const double* f, const double* b, double* fo, double* bo, std::size_t n,
                        std::size_t p, double kp, double& num, double& den);

template <CpuLevel V>
double sum_floats_at(const float* x, std::size_t m);
template <CpuLevel V>
double sum_doubles_at(const double* x, std::size_t m);
template <CpuLevel V>
double centred_squares_at(const float* x, std::size_t m, double c);
template <CpuLevel V>
double ar_residuals_at(const float* x, std::size_t m, const double* phi, const int* L, int np,
                       double c, double* e);
template <CpuLevel V>
void burg_sums_at(const double* f, const double* b, std::size_t n, std::size_t p, double& num,
                  double& den);
template <CpuLevel V>
void burg_step_at(const double* f, const double* b, double* fo, double* bo, std::size_t n,
                  std::size_t p, double kp, double& num, double& den);

template <>
SumFloatsFn sum_floats_at<CpuLevel::baseline>;
template <>
SumFloatsFn sum_floats_at<CpuLevel::x86_64_v2>;
template <>
SumFloatsFn sum_floats_at<CpuLevel::x86_64_v3>;
template <>
SumFloatsFn sum_floats_at<CpuLevel::x86_64_v4>;
template <>
SumDoublesFn sum_doubles_at<CpuLevel::baseline>;
template <>
SumDoublesFn sum_doubles_at<CpuLevel::x86_64_v2>;
template <>
SumDoublesFn sum_doubles_at<CpuLevel::x86_64_v3>;
template <>
SumDoublesFn sum_doubles_at<CpuLevel::x86_64_v4>;
template <>
CentredSquaresFn centred_squares_at<CpuLevel::baseline>;
template <>
CentredSquaresFn centred_squares_at<CpuLevel::x86_64_v2>;
template <>
CentredSquaresFn centred_squares_at<CpuLevel::x86_64_v3>;
template <>
CentredSquaresFn centred_squares_at<CpuLevel::x86_64_v4>;
template <>
ArResidualsFn ar_residuals_at<CpuLevel::baseline>;
template <>
ArResidualsFn ar_residuals_at<CpuLevel::x86_64_v2>;
template <>
ArResidualsFn ar_residuals_at<CpuLevel::x86_64_v3>;
template <>
ArResidualsFn ar_residuals_at<CpuLevel::x86_64_v4>;
template <>
BurgSumsFn burg_sums_at<CpuLevel::baseline>;
template <>
BurgSumsFn burg_sums_at<CpuLevel::x86_64_v2>;
template <>
BurgSumsFn burg_sums_at<CpuLevel::x86_64_v3>;
template <>
BurgSumsFn burg_sums_at<CpuLevel::x86_64_v4>;
template <>
BurgStepFn burg_step_at<CpuLevel::baseline>;
template <>
BurgStepFn burg_step_at<CpuLevel::x86_64_v2>;
template <>
BurgStepFn burg_step_at<CpuLevel::x86_64_v3>;
template <>
BurgStepFn burg_step_at<CpuLevel::x86_64_v4>;
