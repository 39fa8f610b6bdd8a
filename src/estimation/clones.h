// KERNEL_CLONES: the attribute that builds a numerical kernel for three
// processor levels, the version chosen when the program starts. Only gcc
// builds the clones; clang (the fuzzing build) cannot, and builds the one
// default version.
#pragma once

#if defined(__clang__)
#define KERNEL_CLONES
#else
#define KERNEL_CLONES target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"),
#endif
