// far_tile: the chunk length of the AR fit's passes over the series, shared
// by the fit (far.h) and its residual kernel (far_kernel.h).
#pragma once

// Series values per chunk in the passes over the series: cr and ar work on
// one chunk at a time in a double buffer that stays in the processor cache.
inline constexpr int kFarTile = 4096;
