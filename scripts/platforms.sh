#!/usr/bin/env bash
# The other compiler and the other architecture, for CI (.ci/run):
#   clang    the tool and its tests built with clang++, the unit and
#            example tests run, and the kernel objects checked as with
#            GCC;
#   aarch64  the tool and its tests cross-built for 64-bit ARM with
#            Debian's cross compiler (cmake/aarch64-linux-gnu.cmake) and
#            run under qemu-user: the kernel and unit tests that matter for
#            the numbers, and every example job, whose outputs are compared
#            byte for byte with the x86-64 expected outputs in
#            tests/expected/.
#   scripts/platforms.sh [clang] [aarch64]   (both when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
which=("$@")
[ ${#which[@]} -gt 0 ] || which=(clang aarch64)
scripts/deps.sh --platforms
jobs=$(nproc 2>/dev/null || echo 2)

for w in "${which[@]}"; do
  case "$w" in
    clang)
      CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release >/dev/null
      cmake --build build-clang -j"$jobs"
      # The unit and example tests and the checks of the kernel objects;
      # the slower checks of the whole executable are GCC's build's.
      ctest --test-dir build-clang --output-on-failure -j"$jobs" \
        -E '^(interrupts|page_browser|slurm_cluster|parallel_parts|install)$'
      ;;
    aarch64)
      cmake -S . -B build-aarch64 -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake >/dev/null
      cmake --build build-aarch64 -j"$jobs" --target quintrel quintrel_tests
      ctest --test-dir build-aarch64 --output-on-failure -R '^(kernel_objects|kernel_registers)$'
      # Under the emulator a program that cannot be started is reported
      # by qemu, not by posix_spawn's exec failure, so the test of that
      # report (PlatformFiles.RunProgramReportsStatusAndStandardError) is
      # left out; every other test named here runs.
      filter='Examples.*:KernelLevels.*:Lagsums.*:Port.*:Far.*:Stat.*:ArgenTest.*:L90rand*'
      filter+=':Uniform.*:Cpu*:Fields*:Unit*:Ols*:Dcho*:Dinverse*:Cdchi*:Polycof*:Study*:Report*'
      filter+=':Outputs*:Forecast*:Noise*:PlatformFiles.*'
      filter+=':ArMle.*:ArMethod.*:ArOls.*:ArYw.*:ArBurg.*:ArmleSums.*:ArmleRefine.*:Ddouble.*'
      filter+='-PlatformFiles.RunProgramReportsStatusAndStandardError'
      qemu-aarch64 -L /usr/aarch64-linux-gnu build-aarch64/quintrel_tests --gtest_brief=1 \
        --gtest_filter="$filter"
      ;;
    *) echo "platforms.sh: unknown platform $w" >&2; exit 2 ;;
  esac
done
