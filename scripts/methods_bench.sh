#!/usr/bin/env bash
# Prints the cost per run of every method of method= against the built-in
# fit (yw-t) on n = 500 series with fit lag 10 (tests/study/methods_bench.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j2 --target methods_bench >/dev/null
build/methods_bench
