// dcholdc: Cholesky factorisation of a dense symmetric positive-definite
// matrix, in place, for the trend fit (ols) and the AR fit (far).
#pragma once

#include <span>

// Factorises A = L·Lᵀ row by row (Press et al., Numerical Recipes, §2.9,
// Cholesky decomposition; Golub & Van Loan, Matrix Computations, §4.2).
//
// Storage: A has order n, double precision, column-major with leading
// dimension n (the n of this call, not the size of the buffer, so one
// buffer serves successively smaller orders): element (i, j), 0-based, is
// a[j*n + i]. a must hold at least n*n doubles, diag at least n.
//
// Reads only the upper triangle with the diagonal (i <= j); the strict lower
// triangle may hold anything on entry. On success the strict lower triangle
// holds the off-diagonal part of L (a[i*n + j] = L(j, i) for j > i), diag[i]
// holds L(i, i), and the upper triangle and diagonal still hold A.
//
// ier: 0 on success (also for n <= 0, when nothing is touched); 1 when a
// pivot is <= 0, i.e. A is not positive definite. The factorisation then
// stops at once and the storage is partly overwritten and must not be used
// for a solve. A NaN pivot is not comparable, so it passes and propagates.
// Writes no message: the caller reports the failure.
void dcholdc(std::span<double> a, int n, std::span<double> diag, int& ier);
