// lagsums: the lag sums of products Σ w[i]·w[i+k] over a chunk of a series,
// several lags per sweep. The autocovariances of the AR fit and the
// portmanteau statistic are both built from them, chunk by chunk, so that a
// chunk is read from memory once for all its lags.
#pragma once

#include <cstddef>

// Adds to s[j], for j = 0 … nk−1 and the lag k = k0 + j, the inner product
//   Σ_{i < len_k} w[i]·w[i+k],  len_k = min(len, avail − k)
// (nothing when len_k <= 0). w holds avail values; the lag origins are
// w[0 … len−1]. Each lag's product is summed in eight interleaved partial
// sums (i mod 8) in double, the partials added in order 0 … 7 and the
// remainder i >= 8·⌊len_k/8⌋ added last, so a lag's sum does not depend on
// nk, on how the lags are grouped or on the processor's vector width.
// Requires k0 >= 0.
void lagsums(const double* w, std::size_t len, std::size_t avail, int k0, int nk, double* s);

// lagsums for values w that are floats widened to double (their products
// are exact): the same sums, bit for bit, computed with fused
// multiply-adds where the processor has them.
void lagsums_of_floats(const double* w, std::size_t len, std::size_t avail, int k0, int nk,
                       double* s);
