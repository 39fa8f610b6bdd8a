#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer and runs one of them for a given time:
#     scripts/fuzz.sh program_fuzz|readers_fuzz SECONDS
# The corpus starts from the example jobs and fuzz/seeds and grows in
# build-fuzz/corpus/TARGET; inputs that crash, leak or hang are kept in
# build-fuzz/findings/TARGET. Prints executions, coverage and findings;
# exits 1 when there is a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz.sh program_fuzz|readers_fuzz SECONDS}
seconds=${2:?usage: scripts/fuzz.sh program_fuzz|readers_fuzz SECONDS}
case "$target" in
  program_fuzz | readers_fuzz) ;;
  *) echo "unknown target $target (program_fuzz or readers_fuzz)" >&2; exit 2 ;;
esac
scripts/deps.sh --fuzz
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUINTREL_FUZZ=ON >/dev/null
cmake --build build-fuzz -j2 --target "$target"

corpus=build-fuzz/corpus/$target
findings=build-fuzz/findings/$target
mkdir -p "$corpus" "$findings"
for f in examples/*/quintrel.cnl; do
  cp "$f" "$corpus/example-$(basename "$(dirname "$f")").cnl"
done
cp fuzz/seeds/* "$corpus/"

log=build-fuzz/$target.log
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
# A valid input may ask for much work (a grid of conditions of a few thousand
# values each) and take many seconds under the sanitizers on a loaded
# machine: that is no fault, so only an input that runs past the time limit
# (a hang) is a finding, not one that is merely slow.
build-fuzz/"$target" "$corpus" -max_total_time="$seconds" -timeout=60 -report_slow_units=60 \
  -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1 || status=$?

execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
echo "$target: ${seconds} s, ${execs:-?} executions, coverage ${cov:-?} edges, ${ft:-?} features, corpus $(ls "$corpus" | wc -l) inputs"
found=$(find "$findings" -type f | sort)
if [ -n "$found" ] || [ "$status" -ne 0 ]; then
  echo "findings (log in $log):"
  [ -n "$found" ] && echo "$found"
  grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | head -20 || true
  exit 1
fi
echo "findings: none"
