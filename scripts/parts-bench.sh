#!/usr/bin/env bash
# Prints the processor time of each part of a study split into parts, and
# the slowest part against the mean: how well --part K/N balances the cost
# of conditions that differ in cost. The study: conditions of n = 200 and
# n = 2000 (fit=AR(10), AR(2)), RUNS runs in all, in N parts made one after
# another on this machine. LAYOUT `halves` (the default) is one run block
# whose list size=200,2000 makes the first half of the runs cheap and the
# second dear; `blocks` is 8 run blocks of RUNS/8 runs, n = 200 and
# n = 2000 in turn (the scale-out bench's job S at 20,000 runs).
#
#   scripts/parts-bench.sh [QUINTREL] [N] [RUNS] [LAYOUT]
#   (default build/quintrel 8 40000 halves)
#
# Needs GNU time (/usr/bin/time, package time).
set -euo pipefail
q=${1:-build/quintrel}
n=${2:-8}
runs=${3:-40000}
layout=${4:-halves}
case $layout in halves | blocks) ;; *) echo "parts-bench.sh: LAYOUT is halves or blocks: $layout" >&2; exit 2 ;; esac
q=$(realpath -- "$q")
[ -x /usr/bin/time ] || { echo "parts-bench.sh: needs /usr/bin/time (apt-get install time)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
# run_block SIZES REPEAT: a run block of AR(2) fitted up to lag 10.
run_block() {
  cat <<CNL
size=$1 * sample sizes
model=gaussian      * innovations
AR lag=2            * AR(2)
type=none           * no trend
fit=AR(10)          * fit up to lag 10
magnitude=0.9       * largest root
frequency=0.1       * first root frequency
std dev=1.0         * innovations sd
repeat=$2 * runs per condition
#
CNL
}
{
  cat <<CNL
runs=$runs          * two costs of run
threshold=0.05      * p-value threshold
seed=424242         * parts need a seed
csv summary         * Runs.csv, Lags.csv, Summary.out, Summary.csv
#
CNL
  if [ "$layout" = halves ]; then
    run_block 200,2000 $((runs / 2))
  else
    for b in 1 2 3 4; do run_block 200 $((runs / 8)); run_block 2000 $((runs / 8)); done
  fi
} >"$work/quintrel.cnl"
"$q" --check "$work" >/dev/null
echo "parts of a study of $runs runs (n = 200 and n = 2000, $layout), $n parts"
times=()
for k in $(seq 1 "$n"); do
  /usr/bin/time -f "%U %S" -o "$work/time.txt" "$q" --part "$k/$n" "$work" </dev/null >/dev/null 2>&1
  t=$(awk '{printf "%.2f", $1 + $2}' "$work/time.txt")
  range=$(awk '$1 == "runs" {print $2 "-" $3}' "$work/parts/$k-of-$n/manifest.txt")
  printf 'part %3d  runs %-13s %6s s\n' "$k" "$range" "$t"
  times+=("$t")
done
printf '%s\n' "${times[@]}" | awk '{s += $1; if ($1 > m) m = $1} END {printf "mean %.3f s, slowest %.2f s: %.2f x the mean\n", s / NR, m, m / (s / NR)}'
"$q" --merge "$work" </dev/null >/dev/null 2>&1 && echo "merged: exit 0"
