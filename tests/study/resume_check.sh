#!/usr/bin/env bash
# Kills at random moments, resumed: the real program is started as a child
# process, killed (SIGKILL, SIGTERM or SIGINT) after a random number of
# finished runs and a random delay, and `quintrel --resume` then finishes
# the job. Every file must be the uninterrupted job's, byte for byte, but
# the closing block's date and elapsed time. Serial jobs, --jobs 2 and a
# part of a split job; several trials of each.
#   resume_check.sh QUINTREL [TRIALS]   (TRIALS per signal and kind, default 2)
set -euo pipefail
prog=$(realpath "$1")
trials=${2:-2}
top=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$top"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# With job control on, a background job keeps SIGINT.
set -m

# A study of 3 conditions, 1500 runs of 300 values: long enough to be
# killed in the middle on a loaded machine, short enough for a test.
control() {
  printf 'runs=1500 *\nthreshold=0.05 *\nseed=42 csv summary *\n#\n'
  printf 'size=300,400 *\nmodel=gaussian *\nAR lag=2 *\ntype=none *\nfit=AR(12) *\n'
  printf 'magnitude=0.9 *\nfrequency=0.1 *\nstd dev=1.0 repeat=500 *\n#\n'
  printf 'size=300 *\nmodel=uniform *\nAR lag=1 *\ntype=none *\nfit=AR(8) *\n'
  printf 'magnitude=0.7 *\nfrequency=0.2 *\nstd dev=2.0 repeat=500 *\n#\n'
}

# The files of a directory (its parts/ too), the closing block's date and
# elapsed time left out.
digest() {
  (cd "$1" && find . -type f ! -name quintrel.cnl ! -name .quintrel.lock ! -name console.txt | sort |
    while read -r f; do
      echo "== $f"
      grep -v -e '^ Date & Time' -e '^ Elapsed time' "$f" | md5sum
    done)
}

# The command of a kind of job: serial, jobs2 or part (part 2 of 3).
args_of() {
  case $1 in
    serial) echo "" ;;
    jobs2) echo "--jobs 2" ;;
    part) echo "--part 2/3" ;;
  esac
}

# Runs.csv of the job's kind.
runs_of() { [ "$1" = part ] && echo parts/2-of-3/Runs.csv || echo Runs.csv; }

reference() {
  mkdir "$top/ref-$1"
  (cd "$top/ref-$1" && control > quintrel.cnl && "$prog" $(args_of "$1") < /dev/null > out 2> err) ||
    fail "the uninterrupted $1 job failed"
  rm "$top/ref-$1/out" "$top/ref-$1/err"
  digest "$top/ref-$1" > "$top/ref-$1.digest"
}

# One trial: start, wait for a random number of rows and a random delay,
# kill, resume, compare.
trial() {
  local kind=$1 signal=$2 n=$3 dir="$top/$kind-$signal-$n"
  mkdir "$dir"
  cd "$dir"
  control > quintrel.cnl
  local rows=$((RANDOM % 120 + 2))
  "$prog" $(args_of "$kind") < /dev/null > out 2> err &
  pid=$!
  for _ in $(seq 2000); do
    if [ -f "$(runs_of "$kind")" ] && [ "$(wc -l < "$(runs_of "$kind")")" -gt "$rows" ]; then break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  sleep "0.0$((RANDOM % 10))"
  kill -0 "$pid" 2>/dev/null || fail "$kind $signal: the job ended before it was killed (rows $rows)"
  kill -"$signal" "$pid"
  wait "$pid" 2>/dev/null && status=0 || status=$?
  pid=
  case $signal in
    INT) [ "$status" = 130 ] || fail "$kind SIGINT: status $status" ;;
    TERM) [ "$status" = 143 ] || fail "$kind SIGTERM: status $status" ;;
    KILL) [ "$status" = 137 ] || fail "$kind SIGKILL: status $status" ;;
  esac
  "$prog" --resume $(args_of "$kind") < /dev/null > out 2> err || fail "$kind $signal: resume failed: $(cat out err)"
  rm out err
  digest "$dir" > "$dir.digest"
  diff "$top/ref-$kind.digest" "$dir.digest" > /dev/null ||
    fail "$kind $signal (killed after $rows rows): the resumed outputs differ: $(diff "$top/ref-$kind.digest" "$dir.digest" | head -5)"
  cd "$top"
  rm -rf "$dir" "$dir.digest"
}

for kind in serial jobs2 part; do
  reference "$kind"
  for signal in KILL TERM INT; do
    for n in $(seq "$trials"); do trial "$kind" "$signal" "$n"; done
  done
done
echo "resume: $((3 * 3 * trials)) kills resumed to the uninterrupted outputs"
