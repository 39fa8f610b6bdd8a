#!/usr/bin/env bash
# Prints the processor time of each part of a study split into parts, and
# the slowest part against the mean: how well --part K/N balances the cost
# of conditions that differ in cost. The study: conditions of n = 200 and
# n = 2000 (fit=AR(10), AR(2)), RUNS runs in all, in N parts made one after
# another on this machine.
#
#   scripts/parts-bench.sh [QUINTREL] [N] [RUNS]   (default build/quintrel 8 40000)
#
# Needs GNU time (/usr/bin/time, package time).
set -euo pipefail
q=${1:-build/quintrel}
n=${2:-8}
runs=${3:-40000}
q=$(realpath -- "$q")
[ -x /usr/bin/time ] || { echo "parts-bench.sh: needs /usr/bin/time (apt-get install time)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
cat >"$work/quintrel.cnl" <<CNL
runs=$runs          * two conditions
threshold=0.05      * p-value threshold
seed=424242         * parts need a seed
csv summary         * Runs.csv, Lags.csv, Summary.out, Summary.csv
#
size=200,2000       * a cheap and a dear condition
model=gaussian      * innovations
AR lag=2            * AR(2)
type=none           * no trend
fit=AR(10)          * fit up to lag 10
magnitude=0.9       * largest root
frequency=0.1       * first root frequency
std dev=1.0         * innovations sd
repeat=$((runs / 2))  * runs per condition
#
CNL
echo "parts of a study of $runs runs (n = 200 and n = 2000), $n parts"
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
