#!/usr/bin/env bash
# Installs what the build and the tests need when this machine lacks it:
# a C++ compiler, CMake, GoogleTest, xxHash (the checksums of a split
# job's files), GSL (libgsl-dev), statsmodels (python3-statsmodels, the
# estimators' independent check), gfortran (the tests compare the
# record field forms with its edit descriptors), gnuplot (gnuplot-nox,
# which draws the plots of a job that asks for them), GNU parallel (the
# test of a job split into parts), pdflatex with booktabs (TeX Live's base
# and recommended packages, for the test of a study's LaTeX tables) and man-db (the test that `man quintrel`
# shows the installed manual page). With --bench also what the benchmarks
# need: Google Benchmark and GNU time (peak memory of a run); with --fuzz
# (scripts/fuzz.sh) clang and its runtime with libFuzzer and the sanitizers;
# with --platforms (scripts/platforms.sh) clang, the aarch64 cross compiler
# and qemu-user; with --cluster the Slurm daemons, its client commands and
# munge (the one-node cluster of tests/cluster/slurm_check.sh).
set -euo pipefail
missing=()
command -v g++ >/dev/null || missing+=(g++)
command -v cmake >/dev/null || missing+=(cmake)
command -v gfortran >/dev/null || missing+=(gfortran)
[ -e /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
[ -e /usr/include/xxhash.h ] || missing+=(libxxhash-dev)
# GSL: the minimiser of the mle estimator's likelihood.
[ -e /usr/include/gsl/gsl_multimin.h ] || missing+=(libgsl-dev)
# statsmodels, in Debian's own python3, for the check of the estimators.
/usr/bin/python3 -c "import statsmodels" 2>/dev/null || missing+=(python3-statsmodels)
command -v gnuplot >/dev/null || missing+=(gnuplot-nox)
command -v parallel >/dev/null || missing+=(parallel)
command -v man >/dev/null || missing+=(man-db)
# pdflatex and booktabs: the test that compiles a study's LaTeX tables.
command -v pdflatex >/dev/null || missing+=(texlive-latex-base)
command -v kpsewhich >/dev/null && kpsewhich booktabs.sty >/dev/null || missing+=(texlive-latex-recommended)
if [ "${1:-}" = "--bench" ]; then
  [ -e /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
  [ -x /usr/bin/time ] || missing+=(time)
fi
if [ "${1:-}" = "--fuzz" ]; then
  command -v clang++ >/dev/null || missing+=(clang)
  compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null ||
    missing+=(libclang-rt-14-dev)
fi
if [ "${1:-}" = "--platforms" ]; then
  # scripts/platforms.sh: clang, and the aarch64 cross compiler with the
  # emulator that runs its programs (GoogleTest for aarch64 is built from
  # the sources libgtest-dev ships).
  command -v clang++ >/dev/null || missing+=(clang)
  command -v aarch64-linux-gnu-g++ >/dev/null || missing+=(g++-aarch64-linux-gnu)
  command -v qemu-aarch64 >/dev/null || missing+=(qemu-user)
  [ -e /usr/src/googletest/CMakeLists.txt ] || missing+=(libgtest-dev)
  # The libraries the tool links, built for aarch64: Debian's multiarch
  # packages, once the arm64 architecture is added. GSL's arm64 -dev package
  # would replace the host's, so only its run-time libraries (the cross
  # build takes the host's headers: cmake/aarch64-linux-gnu.cmake).
  [ -e /usr/lib/aarch64-linux-gnu/libxxhash.so ] || { arm64=1; missing+=(libxxhash-dev:arm64); }
  [ -e /usr/lib/aarch64-linux-gnu/libgsl.so.27 ] || { arm64=1; missing+=(libgsl27:arm64); }
  [ -e /usr/lib/aarch64-linux-gnu/libgslcblas.so.0 ] || { arm64=1; missing+=(libgslcblas0:arm64); }
fi
install_opts=()
if [ "${1:-}" = "--cluster" ]; then
  # The daemons alone: their recommendations add a mail server and more.
  install_opts=(--no-install-recommends)
  command -v slurmctld >/dev/null || missing+=(slurmctld)
  command -v slurmd >/dev/null || missing+=(slurmd)
  command -v sbatch >/dev/null || missing+=(slurm-client)
  command -v munged >/dev/null || missing+=(munge)
fi
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
# env passes the setting through sudo, which would otherwise drop it: no
# question may wait for an answer.
if [ "${arm64:-0}" = 1 ]; then $sudo dpkg --add-architecture arm64; fi
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq </dev/null
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install "${install_opts[@]}" -y -qq "${missing[@]}" </dev/null
