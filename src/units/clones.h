// The attributes that build a numerical kernel for several processor
// levels, the version chosen when the program starts: KERNEL_CLONES for
// three (512-bit vectors, 256-bit vectors with fused multiply-add, the
// baseline), FMA_CLONES for two (with and without fused multiply-add). Only
// gcc builds the clones; clang (the fuzzing build) cannot, and builds the
// one default version.
#pragma once

#if defined(__clang__)
#define KERNEL_CLONES
#define FMA_CLONES
#else
#define KERNEL_CLONES target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"),
#define FMA_CLONES target_clones("arch=x86-64-v3", "default"),
#endif
