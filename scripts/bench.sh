#!/usr/bin/env bash
# Builds the optimised tool with its benchmarks, generates two jobs in a
# clean temporary directory and times them:
#   L  one run of 9,999,999 values, AR(4), gaussian, fit AR(100)
#   M  10,000 runs of 500 values, AR(2), gaussian, fit AR(10)
# and prints wall and processor time (best and median), peak resident
# memory, the time per run of M, the processor time of each stage of L, and
# how the fit and the whiteness test scale with n and the fit lag.
#
#   scripts/bench.sh [--runs N] [--baseline PROGRAM] [--micro]
#     --runs N            timed runs of each job (default 5, after one warm-up)
#     --baseline PROGRAM  also time another build of the tool on the same
#                         jobs, alternating with this one run by run
#     --micro             also run the kernel micro-benchmarks
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

runs=5
baseline=""
micro=0
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --baseline) baseline=$(realpath "$2"); shift 2 ;;
    --micro) micro=1; shift ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

scripts/deps.sh --bench
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUINTREL_BENCH=ON >/dev/null
cmake --build build-bench -j"$jobs" --target quintrel stages kernels_bench >/dev/null
tool=$root/build-bench/quintrel

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One setting per line, padded so that a blank stands before the comment mark.
lines() { printf '%-20s*\n' "$@"; echo '#'; }
program() { lines "runs=$1" "threshold=0.05" "seed=12345"; }
block() {
  lines "size=$1" "model=gaussian" "AR lag=$2" "type=none" "fit=AR($3)" "magnitude=0.9" \
    "frequency=0.1" "std dev=1.0"
}
mkdir "$work/L" "$work/M"
{ program 1; block 9999999 4 100; } >"$work/L/quintrel.cnl"
{ program 10000; b=$(block 500 2 10); for ((i = 0; i < 10000; i++)); do echo "$b"; done; } \
  >"$work/M/quintrel.cnl"

# time_job JOB LABEL PROGRAM: one run in a fresh directory, one line of
# "wall user sys peakKB" appended to $work/JOB.LABEL.
time_job() {
  local dir=$work/run
  rm -rf "$dir" && mkdir "$dir" && cp "$work/$1/quintrel.cnl" "$dir/"
  (cd "$dir" && /usr/bin/time -f '%e %U %S %M' -a -o "$work/$1.$2" "$3" </dev/null >/dev/null 2>&1)
}

labels=(this)
programs=("$tool")
if [ -n "$baseline" ]; then
  labels+=(baseline)
  programs+=("$baseline")
fi

for job in L M; do
  for i in "${!labels[@]}"; do time_job "$job" warmup "${programs[$i]}"; done
  for ((r = 0; r < runs; r++)); do
    for i in "${!labels[@]}"; do time_job "$job" "${labels[$i]}" "${programs[$i]}"; done
  done
done

# best and median of a column of numbers
stats() { sort -g | awk '{v[NR] = $1} END {m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%s %s\n", v[1], m}'; }

echo
echo "Jobs L and M, $runs timed runs each after a warm-up ($(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'))"
printf '%-4s %-9s %10s %10s %10s %10s %10s %14s\n' job build "wall best" "wall med" "CPU best" "CPU med" "peak MiB" "per run (med)"
for job in L M; do
  for label in "${labels[@]}"; do
    f=$work/$job.$label
    read -r wb wm < <(awk '{print $1}' "$f" | stats)
    read -r cb cm < <(awk '{print $2 + $3}' "$f" | stats)
    peak=$(awk '$4 > m {m = $4} END {printf "%.1f", m / 1024}' "$f")
    if [ "$job" = M ]; then per=$(awk -v w="$wm" 'BEGIN {printf "%.1f us", w * 1e6 / 10000}'); else per="-"; fi
    printf '%-4s %-9s %10.3f %10.3f %10.3f %10.3f %10s %14s\n' "$job" "$label" "$wb" "$wm" "$cb" "$cm" "$peak" "$per"
  done
done
# The run's work arrays: x and r of ntotal + 1 values, e of ntotal + n + 1,
# single precision, with ntotal = p + 51 + n + burn-in (87 at magnitude 0.9).
awk 'BEGIN {n = 9999999; nt = 4 + 51 + n + 87; printf "Work arrays of job L: %.1f MiB\n", 4 * (2 * (nt + 1) + nt + n + 1) / 1048576}'

echo
echo "Stages of job L (processor time):"
build-bench/stages run 9999999 4 100 | tee "$work/stages"
# What the stages leave of the tool's best processor time: the reports,
# the reading of the control file, the allocation of the work arrays. Both
# are best times, so that other processes inflate them least.
read -r cb _ < <(awk '{print $2 + $3}' "$work/L.this" | stats)
awk -v cb="$cb" '/sum of the stages/ {
  rest = cb - $NF
  if (rest >= 0.01) printf "  %-40s %10.4f\n", "reports and the rest (L CPU - stages)", rest
  else printf "  reports and the rest: within the noise (job L CPU best %.2f s)\n", cb
}' "$work/stages"
echo
echo "Scaling of the fit and the whiteness test (processor time, best of a few):"
build-bench/stages scale

if [ "$micro" = 1 ]; then
  echo
  build-bench/kernels_bench
fi
