// dinverse: the inverse of a symmetric positive-definite matrix from the
// Cholesky factor left by dcholdc.
#pragma once

#include <span>

// Replaces the storage by A⁻¹ = (L⁻¹)ᵀ·L⁻¹ in three passes: L⁻¹ into the
// lower triangle, the product into the upper triangle and the diagonal,
// then a copy of the upper triangle into the lower one (Press et al.,
// Numerical Recipes, §2.9, inverse from the Cholesky factor).
//
// a and diag are exactly as dcholdc left them after a successful call with
// the same order n (column-major, leading dimension n, 0-based element
// (i, j) at a[j*n + i]). On return every element holds A⁻¹ and
// a[j*n + i] == a[i*n + j] exactly; the factor is destroyed, so every solve
// with it comes first; diag is unchanged. Makes no checks. n <= 0 touches
// nothing.
void dinverse(std::span<double> a, int n, std::span<const double> diag);
