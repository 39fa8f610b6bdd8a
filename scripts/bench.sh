#!/usr/bin/env bash
# Builds the optimised tool with its benchmarks, generates two jobs in a
# clean temporary directory and times them:
#   L  one run of 9,999,999 values, AR(4), gaussian, fit AR(100)
#   M  10,000 runs of 500 values, AR(2), gaussian, fit AR(10)
# and prints wall and processor time (best and median), peak resident
# memory and page faults, the time per run of M, the processor time of each
# stage of L, and how the fit and the whiteness test scale with n and the
# fit lag. Then the floor table: jobs L and M at every processor level this
# machine has (QUINTREL_CPU), with the tool built by GCC and, where clang is
# installed, by clang, each against bench/floor.c (the run's essential work
# as plain C, the same numbers) built for the same level by both compilers:
# processor time, medians, and the ratio of the tool's time to the floor
# built by the same compiler and to the faster of the two floors. Then the
# scale-out table:
#   S  20,000 runs of mixed cost, 8 blocks of 2,500 runs with n = 200 and
#      n = 2000 in turn, AR(2), fit AR(10)
# run in one process, with --jobs 1 and --jobs 2 (wall, speed-up), and as 4
# parts one after another and their merge; and a `brief csv` study of
# 100,000 and of 1,000,000 runs in one process, as 100 and 1,000 parts (as
# many at a time as there are cores) and their merge (time and peak memory).
# Every split or parallel job is checked against the one-process job's
# outputs.
#
#   scripts/bench.sh [--runs N] [--baseline PROGRAM] [--micro] [--scale-only]
#                    [--floor-only]
#     --runs N            timed runs of each job (default 5, after one warm-up)
#     --baseline PROGRAM  also time another build of the tool on the same
#                         jobs, alternating with this one run by run
#     --micro             also run the kernel micro-benchmarks
#     --scale-only        the scale-out table alone
#     --floor-only        the floor table alone
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

runs=5
baseline=""
micro=0
scale_only=0
floor_only=0
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --baseline) baseline=$(realpath "$2"); shift 2 ;;
    --micro) micro=1; shift ;;
    --scale-only) scale_only=1; shift ;;
    --floor-only) floor_only=1; shift ;;
    -h|--help) sed -n '2,32p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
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
program() { lines "runs=$1" "threshold=0.05" "seed=12345" "${@:2}"; }
block() {
  lines "size=$1" "model=gaussian" "AR lag=$2" "type=none" "fit=AR($3)" "magnitude=0.9" \
    "frequency=0.1" "std dev=1.0"
}
mkdir "$work/L" "$work/M"
{ program 1; block 9999999 4 100; } >"$work/L/quintrel.cnl"
{ program 10000; b=$(block 500 2 10); for ((i = 0; i < 10000; i++)); do echo "$b"; done; } \
  >"$work/M/quintrel.cnl"

# timed FILE COMMAND...: one run of the command, one line of
# "wall user sys peakKB minor-faults" appended to FILE. The times are the
# shell's (milliseconds; GNU time's own start, about 2 ms, is in
# them), memory and faults GNU time's: GNU time alone prints processor time
# to 10 ms, too coarse for job M's 0.15 s.
timed() {
  local out=$1 t
  shift
  local TIMEFORMAT='%3R %3U %3S'
  t=$({ time /usr/bin/time -f '%M %R' -o "$work/mem.t" "$@" </dev/null >/dev/null 2>&1; } 2>&1)
  echo "$t $(cat "$work/mem.t")" >>"$out"
}

# time_job JOB LABEL PROGRAM: one run in a fresh directory, its line
# appended to $work/JOB.LABEL.
time_job() {
  local dir=$work/run
  rm -rf "$dir" && mkdir "$dir" && cp "$work/$1/quintrel.cnl" "$dir/"
  timed "$work/$1.$2" "$3" "$dir"
}

# best and median of a column of numbers
stats() { sort -g | awk '{v[NR] = $1} END {m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%s %s\n", v[1], m}'; }

# Scale-out. time_cmd FILE COMMAND...: one timed run of the command, one
# line of "wall user sys peakKB" appended to FILE.
time_cmd() {
  local out=$1
  shift
  /usr/bin/time -f '%e %U %S %M' -a -o "$out" "$@" </dev/null >/dev/null 2>&1
}
# fresh DIR CONTROL: an empty job directory holding the control file.
fresh() { rm -rf "$1" && mkdir "$1" && cp "$2" "$1/quintrel.cnl"; }
# row LABEL FILE [REFERENCE_MEDIAN]: best and median wall, median processor
# time, peak memory and the speed-up of the median against the reference.
row() {
  local wb wm cm peak up="-"
  read -r wb wm < <(awk '{print $1}' "$2" | stats)
  read -r _ cm < <(awk '{print $2 + $3}' "$2" | stats)
  peak=$(awk '$4 > m {m = $4} END {printf "%.1f", m / 1024}' "$2")
  [ -z "${3:-}" ] || up=$(awk -v r="$3" -v w="$wm" 'BEGIN {printf "%.2f", r / w}')
  printf '%-34s %10.3f %10.3f %10.3f %10s %9s\n' "$1" "$wb" "$wm" "$cm" "$peak" "$up"
}
# Job S: costs that differ by block, so that equal shares of runs are not
# equal shares of work.
sblock() {
  lines "size=$1" "model=gaussian" "AR lag=2" "type=none" "fit=AR(10)" "magnitude=0.9" \
    "frequency=0.1" "std dev=1.0" "repeat=2500"
}
# Every core: jobs M and S in one process, with --jobs 2 and as two
# independent one-process jobs at once, on every core and under taskset on
# two cores ($PAIR_CORES, 0,1 by default), and the ratios of the goal (see
# pair_table).
# at_once OUT COMMAND... -- DIR...: the command, one copy per
# job directory given as its last argument, all started at once; one line
# of "wall user sys peakKB" for them together appended to OUT, to the
# microsecond (/usr/bin/time gives hundredths, coarse against job M).
at_once() {
  python3 - "$@" <<'PY'
import os, subprocess, sys, time
out, args = sys.argv[1], sys.argv[2:]
cut = args.index("--")
t0 = time.perf_counter()
kids = [subprocess.Popen(args[:cut] + [d], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL) for d in args[cut + 1:]]
user = sys_ = peak = 0
for k in kids:
    ru = os.wait4(k.pid, 0)[2]
    user, sys_, peak = user + ru.ru_utime, sys_ + ru.ru_stime, max(peak, ru.ru_maxrss)
with open(out, "a") as f:
    f.write(f"{time.perf_counter() - t0:.6f} {user:.6f} {sys_:.6f} {peak}\n")
PY
}
# pair_runs JOB CONTROL PIN...: the job made in one process, with --jobs 2
# and as two independent one-process jobs at once, in turn, one warm-up and
# $runs timed runs each, every command under PIN (nothing, or taskset and
# its cores); the timings go to $work/pair.JOB.{one,jobs2,two}.t, the last
# outputs stay in $work/pair.JOB.{one,jobs2}.
pair_runs() {
  local f=$work/pair.$1 cnl=$2 r way t
  shift 2
  local pin=("$@")
  for ((r = -1; r < runs; r++)); do
    for way in one jobs2 two; do
      t=$f.$way.t
      ((r >= 0)) || t=$f.warm.t
      case $way in
        one) fresh "$f.one" "$cnl" && at_once "$t" "${pin[@]}" "$tool" -- "$f.one" ;;
        jobs2) fresh "$f.jobs2" "$cnl" && at_once "$t" "${pin[@]}" "$tool" --jobs 2 -- "$f.jobs2" ;;
        two) fresh "$f.two1" "$cnl" && fresh "$f.two2" "$cnl" && at_once "$t" "${pin[@]}" "$tool" -- "$f.two1" "$f.two2" ;;
      esac
    done
  done
}
# pair_table JOB LABEL: the rows of pair_runs and the two ratios the goal
# is stated in: the speed-up of --jobs 2 over that of two independent
# processes (the machine's own limit, measured in the same sitting), and
# the processor time of --jobs 2 over one process's.
pair_table() {
  local f=$work/pair.$1 one two jobs2 c1 c2 same=yes
  read -r _ one < <(awk '{print $1}' "$f.one.t" | stats)
  read -r _ jobs2 < <(awk '{print $1}' "$f.jobs2.t" | stats)
  read -r _ two < <(awk '{print $1}' "$f.two.t" | stats)
  read -r _ c1 < <(awk '{print $2 + $3}' "$f.one.t" | stats)
  read -r _ c2 < <(awk '{print $2 + $3}' "$f.jobs2.t" | stats)
  same_outputs "$f.one" "$f.jobs2" 2>/dev/null || same=NO
  echo "$2"
  row "  one process" "$f.one.t" "$one"
  row "  --jobs 2" "$f.jobs2.t" "$one"
  row "  two independent processes at once" "$f.two.t"
  awk -v o="$one" -v j="$jobs2" -v t="$two" -v c1="$c1" -v c2="$c2" -v s="$same" 'BEGIN {
    printf "  two processes: speed-up %.2f (each in %.3f s against %.3f s alone)\n", 2 * o / t, t, o
    printf "  --jobs 2 speed-up / two-process speed-up: %.3f (goal: at least 0.95)\n", (o / j) / (2 * o / t)
    printf "  --jobs 2 processor time / one process: %.3f (goal: at most 1.10)\n", c2 / c1
    printf "  outputs of --jobs 2 equal the one-process job'"'"'s: %s\n", s
  }'
  rm -rf "$f".*
}
scale_out() {
  source "$root/tests/cluster/split_job.sh" # same_outputs
  local cnl=$work/S.cnl r k
  { program 20000; for ((k = 0; k < 4; k++)); do sblock 200; sblock 2000; done; } >"$cnl"
  local ways=(one jobs1 jobs2)
  local -A opts=([one]="" [jobs1]="--jobs 1" [jobs2]="--jobs 2")
  for ((r = -1; r < runs; r++)); do
    for way in "${ways[@]}"; do
      fresh "$work/S.$way" "$cnl"
      read -r -a o <<<"${opts[$way]}"
      if ((r < 0)); then
        "$tool" "${o[@]}" "$work/S.$way" </dev/null >/dev/null 2>&1
      else
        time_cmd "$work/S.$way.t" "$tool" "${o[@]}" "$work/S.$way"
      fi
    done
    # 4 parts one after another, then their merge
    fresh "$work/S.parts" "$cnl"
    for k in 1 2 3 4; do time_cmd "$work/S.part.t" "$tool" --part "$k/4" "$work/S.parts"; done
    time_cmd "$work/S.merge.t" "$tool" --merge "$work/S.parts"
  done
  # The warm-up's 4 parts are left out; each run's parts are summed.
  tail -n +5 "$work/S.part.t" | awk '{w += $1; u += $2; s += $3; if ($4 > m) m = $4}
    NR % 4 == 0 {print w, u, s, m; w = u = s = m = 0}' >"$work/S.parts.t"
  tail -n +2 "$work/S.merge.t" >"$work/S.merge.tt"
  paste -d' ' "$work/S.parts.t" "$work/S.merge.tt" |
    awk '{print $1 + $5, $2 + $6, $3 + $7, ($4 > $8 ? $4 : $8)}' >"$work/S.split.t"
  local same=yes
  for way in jobs1 jobs2 parts; do
    same_outputs "$work/S.one" "$work/S.$way" 2>/dev/null || same="NO ($way differs)"
  done

  local ref
  read -r _ ref < <(awk '{print $1}' "$work/S.one.t" | stats)
  echo
  echo "Scale-out, job S: 20,000 runs, n = 200 and n = 2000 by blocks of 2,500 runs; $runs timed runs each"
  printf '%-34s %10s %10s %10s %10s %9s\n' "" "wall best" "wall med" "CPU med" "peak MiB" "speed-up"
  row "one process" "$work/S.one.t" "$ref"
  row "--jobs 1" "$work/S.jobs1.t" "$ref"
  row "--jobs 2" "$work/S.jobs2.t" "$ref"
  row "4 parts, one after another (sum)" "$work/S.parts.t" "$ref"
  row "merge of the 4 parts" "$work/S.merge.tt"
  row "4 parts and the merge" "$work/S.split.t" "$ref"
  echo "Outputs of --jobs 1, --jobs 2 and the merge equal the one-process job's (closing block aside): $same"

  echo
  echo "--jobs 2 against two independent one-process jobs at once, job M and job S; $runs timed runs each"
  echo "(load average before: $(cut -d' ' -f1-3 /proc/loadavg))"
  printf '%-34s %10s %10s %10s %10s %9s\n' "" "wall best" "wall med" "CPU med" "peak MiB" "speed-up"
  local pins=("") label
  # PAIR_CORES: the two cores of the second measurement (default 0,1),
  # for a machine whose first cores are busy with other work.
  if command -v taskset >/dev/null && [ "$jobs" -gt 2 ]; then pins+=("taskset -c ${PAIR_CORES:-0,1}"); fi
  for pin in "${pins[@]}"; do
    label="every core ($jobs)"
    [ -z "$pin" ] || label="two cores ($pin)"
    read -r -a p <<<"$pin"
    pair_runs M "$work/M/quintrel.cnl" "${p[@]}"
    pair_table M "job M, $label:"
    pair_runs S "$cnl" "${p[@]}"
    pair_table S "job S, $label:"
  done

  echo
  echo "A \`brief csv\` study (n = 50, AR(1), fit AR(2)) in one process, as parts and merged; once each:"
  printf '%-34s %10s %10s %10s\n' "" "wall" "CPU" "peak MiB"
  local spec
  for spec in "100000 100" "1000000 1000"; do
    read -r nruns nparts <<<"$spec"
    local d=$work/B$nparts
    {
      lines "runs=$nruns" "threshold=0.05" "seed=12345" "brief csv"
      lines "size=50" "model=gaussian" "AR lag=1" "type=none" "fit=AR(2)" "magnitude=0.9" \
        "frequency=0.1" "std dev=1.0" "repeat=$nruns"
    } >"$work/B.cnl"
    fresh "$d.one" "$work/B.cnl"
    time_cmd "$d.one.t" "$tool" "$d.one"
    # every part, as many at once as there are cores (xargs gives each
    # part /dev/null as its standard input); the processor time is the
    # parts' sum
    fresh "$d" "$work/B.cnl"
    seq "$nparts" | /usr/bin/time -f '%e %U %S %M' -o "$d.parts.t" \
      xargs -P "$jobs" -I{} "$tool" --part "{}/$nparts" "$d" >/dev/null 2>&1
    time_cmd "$d.merge.t" "$tool" --merge "$d"
    local same="" csv
    same_outputs "$d.one" "$d" 2>/dev/null || same=" (the merge DIFFERS from the one-process job)"
    csv=$(cat "$d/Runs.csv" "$d/Lags.csv" | wc -c)
    awk -v n="$nruns" -v c="$csv" -v s="$same" 'BEGIN {printf "%d runs, %.1f MiB of CSV%s\n", n, c / 1048576, s}'
    local label file
    for label in "one process" "$nparts parts, $jobs at a time" "merge of the $nparts parts"; do
      case "$label" in
        one*) file=$d.one.t ;;
        merge*) file=$d.merge.t ;;
        *) file=$d.parts.t ;;
      esac
      awk -v l="  $label" '{printf "%-34s %10.2f %10.2f %10.1f\n", l, $1, $2 + $3, $4 / 1024}' "$file"
    done
    rm -rf "$d" "$d.one"
  done
}

# The floor table. Levels: those the kernels accept here (stages refuses a
# QUINTREL_CPU above the machine's, as the tool does).
cpu_levels=()
for level in baseline x86-64-v2 x86-64-v3 x86-64-v4; do
  QUINTREL_CPU=$level build-bench/stages level >/dev/null 2>&1 && cpu_levels+=("$level")
done
# build_floors: bench/floor.c for each level and each compiler there is,
# as $work/floor.CC.LEVEL; the tool built with clang as build-bench-clang.
build_floors() {
  floor_ccs=(gcc)
  declare -gA tool_of=([gcc]=$tool)
  if command -v clang >/dev/null && command -v clang++ >/dev/null; then
    floor_ccs+=(clang)
    CXX=clang++ cmake -S . -B build-bench-clang -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build-bench-clang -j"$jobs" --target quintrel >/dev/null
    tool_of[clang]=$root/build-bench-clang/quintrel
  fi
  local cc level march
  for cc in "${floor_ccs[@]}"; do
    for level in "${cpu_levels[@]}"; do
      march=(-march="${level/baseline/x86-64}")
      # 512-bit vectors are the level's registers; clang otherwise splits them
      [ "$level" != x86-64-v4 ] || march+=(-mprefer-vector-width=512)
      "$cc" -std=gnu11 -O3 "${march[@]}" -ffp-contract=off -fno-math-errno -Wall -Wextra -Werror \
        -o "$work/floor.$cc.$level" bench/floor.c -lm
    done
  done
}

# check_floor JOB FLOOR: the floor's lags kept in the last run and sum of
# the whiteness statistics against those of Runs.csv of the tool's run of
# the job (whose single-precision values it prints to the digits that tell
# them apart), and the sizes of the floor's ARfit.out and Sim.log against
# the tool's (within 3%); prints "same ..." or what differs.
check_floor() {
  local d=$work/check.$1 lags q
  rm -rf "$d" && mkdir "$d"
  { program "$(sed -n 's/^runs=\([0-9]*\).*/\1/p' "$work/$1/quintrel.cnl")" csv
    sed '1,/^#/d' "$work/$1/quintrel.cnl"; } >"$d/quintrel.cnl"
  "$tool" "$d" </dev/null >/dev/null 2>&1
  read -r lags q < <(awk -F, 'NR == 1 {for (i = 1; i <= NF; i++) c[$i] = i; next}
    {q += $c["white_q"]; l = $c["lags"]} END {gsub(/ /, ",", l); printf "%s %.9g\n", l, q}' "$d/Runs.csv")
  fresh "$d.tool" "$work/$1/quintrel.cnl"
  "$tool" "$d.tool" </dev/null >/dev/null 2>&1
  fresh "$d.floor" "$work/$1/quintrel.cnl"
  local sizes="" file out
  out=$("$2" "$d.floor")
  for file in ARfit.out Sim.log; do
    [ -e "$d.tool/$file" ] || [ -e "$d.floor/$file" ] || continue
    sizes+=" $file $(stat -c %s "$d.tool/$file" 2>/dev/null || echo 0)/$(stat -c %s "$d.floor/$file" 2>/dev/null || echo 0)"
  done
  awk -v l="$lags" -v q="$q" -v sizes="$sizes" '
    /^lags kept/ {sub(/^[^:]*: /, ""); gsub(/ /, ","); fl = $0}
    /^sum of Q/ {fq = $7}
    END {d = fq - q; if (d < 0) d = -d
      ns = split(sizes, s, " "); bytes = ""; far = 0
      for (i = 1; i < ns; i += 2) {
        split(s[i + 1], tf, "/"); r = tf[1] > 0 ? tf[2] / tf[1] : 0
        if (r < 0.97 || r > 1.03) far = 1
        bytes = bytes sprintf("%s%s %d/%d bytes (%.4f)", bytes == "" ? "" : ", ", s[i], tf[1], tf[2], r)
      }
      if (fl == l && d <= 1e-7 * q && !far) printf "same lags and Q; tool/floor %s\n", bytes
      else printf "DIFFERENT (tool: lags %s, Q %s; floor: lags %s, Q %s; tool/floor %s)\n", l, q, fl, fq, bytes}' <<<"$out"
}

# time_floor JOB LABEL PROGRAM: one timed run of a floor in a fresh
# directory holding the job's control file, its line appended to
# $work/JOB.LABEL.
time_floor() {
  local dir=$work/frun
  fresh "$dir" "$work/$1/quintrel.cnl"
  timed "$work/$1.$2" "$3" "$dir"
}

# median processor time of a file of time lines
cpu_med() { awk '{print $2 + $3}' "$1" | stats | awk '{print $2}'; }

floor_table() {
  build_floors
  local job cc level r
  # One sitting: every run of every build, level by level, in turn.
  for ((r = -1; r < runs; r++)); do
    for job in L M; do
      for level in "${cpu_levels[@]}"; do
        for cc in "${floor_ccs[@]}"; do
          local tag=$level.$cc
          ((r >= 0)) || tag=warmup
          QUINTREL_CPU=$level time_job "$job" "tool.$tag" "${tool_of[$cc]}"
          time_floor "$job" "floor.$tag" "$work/floor.$cc.$level"
        done
      done
    done
  done
  echo
  echo "Floor: jobs L and M against bench/floor.c, processor time (user + sys, to the millisecond), medians of $runs runs"
  echo "in one sitting, $(date -u '+%Y-%m-%d %H:%M UTC'); $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //');"
  echo "load average $(cut -d' ' -f1-3 /proc/loadavg) at the end."
  local fl=$work/floor.${floor_ccs[0]}.${cpu_levels[0]}
  echo "The floor's lags kept, whiteness statistics and report sizes against the tool's:"
  echo "  job L: $(check_floor L "$fl")"
  echo "  job M: $(check_floor M "$fl")"
  printf '%-4s %-10s %-9s %9s %9s %9s %11s %9s\n' job level compiler "tool s" "floor s" ratio "best floor" ratio
  for job in L M; do
    for level in "${cpu_levels[@]}"; do
      local best=""
      for cc in "${floor_ccs[@]}"; do
        local f
        f=$(cpu_med "$work/$job.floor.$level.$cc")
        best=$(awk -v a="$best" -v b="$f" 'BEGIN {print (a == "" || b < a) ? b : a}')
      done
      for cc in "${floor_ccs[@]}"; do
        local t f
        t=$(cpu_med "$work/$job.tool.$level.$cc")
        f=$(cpu_med "$work/$job.floor.$level.$cc")
        awk -v j="$job" -v l="$level" -v c="$cc" -v t="$t" -v f="$f" -v b="$best" 'BEGIN {
          printf "%-4s %-10s %-9s %9.3f %9.3f %9.2f %11.3f %9.2f\n", j, l, c, t, f, t / f, b, t / b }'
      done
    done
  done
  local have3=0 have4=0
  for level in "${cpu_levels[@]}"; do
    [ "$level" != x86-64-v3 ] || have3=1
    [ "$level" != x86-64-v4 ] || have4=1
  done
  if ((have3 && have4)); then
    for cc in "${floor_ccs[@]}"; do
      awk -v c="$cc" -v a="$(cpu_med "$work/L.tool.x86-64-v3.$cc")" -v b="$(cpu_med "$work/L.tool.x86-64-v4.$cc")" \
        'BEGIN {printf "job L at x86-64-v3 / job L at x86-64-v4 (%s): %.2f\n", c, a / b}'
    done
  fi
  echo "Peak memory and minor page faults at ${cpu_levels[${#cpu_levels[@]} - 1]} (medians):"
  local what f peak faults
  for job in L M; do
    for cc in "${floor_ccs[@]}"; do
      for what in tool floor; do
        f=$work/$job.$what.${cpu_levels[${#cpu_levels[@]} - 1]}.$cc
        read -r _ peak < <(awk '{print $4}' "$f" | stats)
        read -r _ faults < <(awk '{print $5}' "$f" | stats)
        awk -v l="  $job $what ($cc)" -v p="$peak" -v n="$faults" 'BEGIN {printf "%-20s %8.1f MiB %10d faults\n", l, p / 1024, n}'
      done
    done
  done
}

if [ "$floor_only" = 1 ]; then
  floor_table
  exit 0
fi

if [ "$scale_only" = 1 ]; then
  scale_out
  exit 0
fi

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

echo
echo "Jobs L and M, $runs timed runs each after a warm-up ($(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'))"
printf '%-4s %-9s %10s %10s %10s %10s %10s %10s %14s\n' job build "wall best" "wall med" "CPU best" "CPU med" "peak MiB" "faults med" "per run (med)"
for job in L M; do
  for label in "${labels[@]}"; do
    f=$work/$job.$label
    read -r wb wm < <(awk '{print $1}' "$f" | stats)
    read -r cb cm < <(awk '{print $2 + $3}' "$f" | stats)
    peak=$(awk '$4 > m {m = $4} END {printf "%.1f", m / 1024}' "$f")
    read -r _ faults < <(awk '{print $5}' "$f" | stats)
    if [ "$job" = M ]; then per=$(awk -v w="$wm" 'BEGIN {printf "%.1f us", w * 1e6 / 10000}'); else per="-"; fi
    printf '%-4s %-9s %10.3f %10.3f %10.3f %10.3f %10s %10s %14s\n' "$job" "$label" "$wb" "$wm" "$cb" "$cm" "$peak" "$faults" "$per"
  done
done
# The run's work arrays: x and r of ntotal + 1 values, e of ntotal + n + 1,
# single precision, with ntotal = p + 51 + n + burn-in (87 at magnitude 0.9);
# of e the run touches only the ntotal innovations.
awk 'BEGIN {n = 9999999; nt = 4 + 51 + n + 87
  printf "Work arrays of job L: %.1f MiB, of which the run touches %.1f MiB\n", 4 * (2 * (nt + 1) + nt + n + 1) / 1048576,
    4 * (2 * (nt + 1) + nt) / 1048576}'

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

floor_table

scale_out

if [ "$micro" = 1 ]; then
  echo
  build-bench/kernels_bench
fi
