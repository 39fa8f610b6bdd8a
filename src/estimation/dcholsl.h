// dcholsl: solution of A·x = b with the Cholesky factor left by dcholdc.
#pragma once

#include <span>

// Solves A·x = b by forward substitution with L and back substitution with
// Lᵀ (Press et al., Numerical Recipes, §2.9).
//
// a and diag are exactly as dcholdc left them after a successful call with
// the same order n (column-major, leading dimension n, 0-based: L(j, i) for
// j > i is a[i*n + j], L(i, i) is diag[i]). b and x hold n doubles each and
// must be distinct arrays; b is not changed. Makes no checks: after a
// successful factorisation every pivot is > 0. n <= 0 touches nothing.
void dcholsl(std::span<const double> a, int n, std::span<const double> diag,
             std::span<const double> b, std::span<double> x);
