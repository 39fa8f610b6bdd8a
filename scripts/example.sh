#!/usr/bin/env bash
# Builds the tool, runs the bundled example job (or the one named, a folder
# of examples/) in a scratch copy, and shows its report.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" --target quintrel
job=${1:-ar2}
work=build/run-$job
rm -rf "$work" && mkdir -p "$work"
cp "examples/$job/quintrel.cnl" "$work/"
(cd "$work" && ../quintrel </dev/null)
echo "== $work/ARfit.out"
cat "$work/ARfit.out"
