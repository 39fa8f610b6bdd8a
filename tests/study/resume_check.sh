#!/usr/bin/env bash
# Kills at random moments, resumed: the real program is started as a child
# process, killed (SIGKILL, SIGTERM or SIGINT) after a random number of
# finished runs and a random delay, and `quintrel --resume` then finishes
# the job. Every file must be the uninterrupted job's, byte for byte, but
# the closing block's date and elapsed time. Serial jobs, --jobs 2, a job
# with method= and a brief summary, and a part of a split job; several
# trials of each.
#   resume_check.sh QUINTREL [TRIALS [RUNS]]
# TRIALS per signal and kind (default 2); RUNS of the study (default 30000,
# fewer for a slow build).
set -euo pipefail
prog=$(realpath "$1")
trials=${2:-2}
runs=${3:-30000}
top=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$top"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# With job control on, a background job keeps SIGINT.
set -m

# A study of 3 conditions, runs of 1000 or 1200 values: a few seconds,
# long enough to be killed anywhere in it. The kind `methods` fits two
# methods on the first block's series and writes a brief summary without
# CSV files (the journal keeps the runs' rows).
control() {
  local words="csv summary" method=""
  [ "${1:-}" = methods ] && words="brief summary" method="method=yw-t,ols-bic *\n"
  printf 'runs=%d *\nthreshold=0.05 *\nseed=42 %s *\n#\n' "$runs" "$words"
  printf "size=1000,1200 *\nmodel=gaussian *\nAR lag=2 *\ntype=none *\nfit=AR(12) *\n$method"
  printf 'magnitude=0.9 *\nfrequency=0.1 *\nstd dev=1.0 repeat=%d *\n#\n' $((runs / 3))
  printf 'size=1000 *\nmodel=uniform *\nAR lag=1 *\ntype=none *\nfit=AR(8) *\n'
  printf 'magnitude=0.7 *\nfrequency=0.2 *\nstd dev=2.0 repeat=%d *\n#\n' $((runs - 2 * (runs / 3)))
}

# The files of a directory (its parts/ too), the closing block's date and
# elapsed time left out.
digest() {
  (cd "$1" && find . -type f ! -name quintrel.cnl ! -name .quintrel.lock | sort |
    while read -r f; do
      echo "== $f"
      { grep -v -e '^ Date & Time' -e '^ Elapsed time' "$f" || true; } | md5sum
    done)
}

# The command of a kind of job: serial, jobs2, methods (with --jobs 2) or
# part (part 2 of 3).
args_of() {
  case $1 in
    serial) echo "" ;;
    jobs2 | methods) echo "--jobs 2" ;;
    part) echo "--part 2/3" ;;
  esac
}

# Runs.csv of the job's kind.
runs_of() { [ "$1" = part ] && echo parts/2-of-3/Runs.csv || echo Runs.csv; }

# The uninterrupted job of a kind, and its time in milliseconds (ref_ms).
reference() {
  mkdir "$top/ref-$1"
  local t0
  t0=$(date +%s%N)
  (cd "$top/ref-$1" && control "$1" > quintrel.cnl && "$prog" $(args_of "$1") < /dev/null > out 2> err) ||
    fail "the uninterrupted $1 job failed"
  ref_ms=$((($(date +%s%N) - t0) / 1000000))
  rm "$top/ref-$1/out" "$top/ref-$1/err"
  digest "$top/ref-$1" > "$top/ref-$1.digest"
}

# Starts the job of a kind in the working directory, sleeps `delay` ms
# and sends `signal`; false when the job had ended by then or ended
# before the signal could act (its last runs were written, it was closing:
# the machine ran it faster than the reference), true with the status in
# `status` when the signal ended it.
kill_after_delay() {
  rm -f -- * .quintrel.*
  control "$1" > quintrel.cnl
  "$prog" $(args_of "$1") < /dev/null > out 2> err &
  pid=$!
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  rows=$({ wc -l < "$(runs_of "$1")"; } 2>/dev/null || echo 0)
  kill -"$2" "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null && status=0 || status=$?
  pid=
  [ "$status" != 0 ]
}

# resume_and_compare KIND DIR WHAT: resumes the killed job in DIR (the
# working directory), compares its outputs with the uninterrupted job's and
# removes DIR; WHAT names the trial in a failure.
resume_and_compare() {
  "$prog" --resume $(args_of "$1") < /dev/null > out 2> err || fail "$3: resume failed: $(cat out err)"
  rm out err
  digest "$2" > "$2.digest"
  diff "$top/ref-$1.digest" "$2.digest" > /dev/null ||
    fail "$3: the resumed outputs differ: $(diff "$top/ref-$1.digest" "$2.digest" | head -5)"
  cd "$top"
  rm -rf "$2" "$2.digest"
}

# One trial: start, wait a random time within the first four fifths of
# the uninterrupted job's (shorter again when the job ended first), kill,
# resume, compare.
trial() {
  local kind=$1 signal=$2 n=$3 dir="$top/$kind-$signal-$n"
  mkdir "$dir"
  cd "$dir"
  delay=$((RANDOM * ref_ms * 4 / 5 / 32768 + 20))
  until kill_after_delay "$kind" "$signal"; do
    [ "$delay" -gt 20 ] || fail "$kind $signal: the job ends before it can be killed"
    delay=$((delay / 3))
  done
  case $signal in
    INT) [ "$status" = 130 ] || fail "$kind SIGINT: status $status" ;;
    TERM) [ "$status" = 143 ] || fail "$kind SIGTERM: status $status" ;;
    KILL) [ "$status" = 137 ] || fail "$kind SIGKILL: status $status" ;;
  esac
  resume_and_compare "$kind" "$dir" "$kind $signal (killed after $delay ms, $rows rows)"
  echo "$kind SIG$signal after $delay ms ($rows rows of Runs.csv): resumed to the uninterrupted outputs"
}

# A kill within the job's first runs, before the journal holds a batch of
# them: as soon as Runs.csv has two rows. The resume goes on from what the
# job wrote before its first run (the CSV files' heads among it).
early_trial() {
  local kind=$1 dir="$top/$kind-early" csv
  mkdir "$dir"
  cd "$dir"
  control "$kind" > quintrel.cnl
  csv=$(runs_of "$kind")
  "$prog" $(args_of "$kind") < /dev/null > out 2> err &
  pid=$!
  # Counted by the shell itself, without a process per look, so that the
  # kill comes within a few runs.
  rows=0
  while [ "$rows" -lt 3 ] && kill -0 "$pid" 2>/dev/null; do
    lines=()
    [ -f "$csv" ] && mapfile -t lines < "$csv"
    rows=${#lines[@]}
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null && status=0 || status=$?
  pid=
  [ "$status" = 137 ] || fail "$kind early SIGKILL: status $status (the job ended before its third run was written)"
  resume_and_compare "$kind" "$dir" "$kind early SIGKILL ($rows rows)"
  echo "$kind SIGKILL after $rows rows of Runs.csv seen (the journal takes 64 runs at a time): resumed to the uninterrupted outputs"
}

kinds=(${KINDS:-serial jobs2 methods part})
early=0
for kind in "${kinds[@]}"; do
  reference "$kind"
  for signal in KILL TERM INT; do
    for n in $(seq "$trials"); do trial "$kind" "$signal" "$n"; done
  done
  # The kind `methods` writes no Runs.csv to watch.
  if [ "$kind" != methods ]; then
    early_trial "$kind"
    early=$((early + 1))
  fi
done
echo "resume: $((${#kinds[@]} * 3 * trials + early)) kills resumed to the uninterrupted outputs"
