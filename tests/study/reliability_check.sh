#!/usr/bin/env bash
# The real program against what only real processes show: a lock file
# removed while a job runs, an interrupt while gnuplot draws, a job
# directory that cannot be entered, control bytes in a directory argument.
set -euo pipefail
prog=$(realpath "$1")
top=$(mktemp -d)
chmod 755 "$top"
pid=
# The stand-in gnuplot's process group, killed at the end if a failure left it.
group=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; [ -n "$group" ] && kill -KILL -- "-$group" 2>/dev/null; rm -rf "$top"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
set -m

study() {
  printf 'runs=%s *\nthreshold=0.05 *\nseed=42 csv summary %s *\n#\n' "$1" "$2"
  printf 'size=1000 *\nmodel=gaussian *\nAR lag=2 *\ntype=none *\nfit=AR(12) *\n'
  printf 'magnitude=0.9 *\nfrequency=0.1 *\nstd dev=1.0 repeat=%s *\n#\n' "$1"
}

# 1. The lock file removed while a job runs admits no second job.
mkdir "$top/lock" && cd "$top/lock"
study 1000000 "" > quintrel.cnl
"$prog" < /dev/null > out1 2> err1 &
pid=$!
for _ in $(seq 600); do [ -f Runs.csv ] && break; sleep 0.05; done
rm -f .quintrel.lock
"$prog" < /dev/null > out2 2> err2 && status=0 || status=$?
[ "$status" = 1 ] || fail "a second job after the lock file was removed: status $status"
grep -q '^ \*\*\*\* Another job holds .quintrel.lock in this directory' out2 || fail "second job: $(cat out2)"
kill -TERM "$pid"; wait "$pid" || true; pid=
echo "lock: a removed lock file admits no second job"

# 2. An interrupt while gnuplot draws: its process group is killed, no
# page, " Interrupted", 128 + the signal; the job's journal stays, and
# --resume draws again, ending with the uninterrupted job's outputs.
# The files of a directory, Plots/ too, but the control file, the lock and
# what a trial keeps; the closing block's date and elapsed time left out.
digest() {
  (cd "$1" && find . -type f ! -name quintrel.cnl ! -name .quintrel.lock ! -name out ! -name err ! -name gnuplot.pid ! -path './bin/*' |
    sort | while read -r f; do
      echo "== $f"
      { grep -v -e '^ Date & Time' -e '^ Elapsed time' "$f" || true; } | md5sum
    done)
}
mkdir "$top/whole" && (cd "$top/whole" && study 40 html > quintrel.cnl && "$prog" < /dev/null > /dev/null 2>&1) ||
  fail "the uninterrupted plotting job failed"
mkdir -p "$top/plot/bin" && cd "$top/plot"
# A gnuplot that never ends and has a child; it is its process group's leader.
printf '#!/bin/sh\necho $$ > "%s/gnuplot.pid"\nsleep 1000 & sleep 1000\n' "$top/plot" > bin/gnuplot
chmod +x bin/gnuplot
study 40 html > quintrel.cnl
for signal in INT TERM; do
  rm -f gnuplot.pid
  PATH="$top/plot/bin:$PATH" "$prog" < /dev/null > out 2> err &
  pid=$!
  for _ in $(seq 600); do [ -s gnuplot.pid ] && break; sleep 0.05; done
  [ -s gnuplot.pid ] || fail "the stand-in gnuplot did not start"
  group=$(cat gnuplot.pid)
  sleep 0.2
  kill -"$signal" "$pid"
  t0=$(date +%s)
  wait "$pid" && status=0 || status=$?
  pid=
  [ $(($(date +%s) - t0)) -le 5 ] || fail "SIG$signal: the job waited for gnuplot"
  expected=$([ "$signal" = INT ] && echo 130 || echo 143)
  [ "$status" = "$expected" ] || fail "SIG$signal while plotting: status $status"
  grep -qx ' Interrupted' err || fail "SIG$signal while plotting: $(cat err)"
  sleep 0.3
  # Killed processes whose parent is gone may stay as zombies: not running.
  [ -z "$(ps -eo pgid=,stat= | awk -v g="$group" '$1 == g && $2 !~ /^Z/')" ] || fail "SIG$signal: gnuplot's processes are left running"
  group=
  [ ! -e Report.html ] || fail "SIG$signal: a page was written"
  [ -e .quintrel.resume ] || fail "SIG$signal while plotting: the journal is gone, the job cannot be resumed"
  "$prog" --resume < /dev/null > out 2> err || fail "SIG$signal while plotting: the resume failed: $(cat out err)"
  diff <(digest "$top/whole") <(digest .) > /dev/null || fail "SIG$signal while plotting: the resumed outputs differ: $(diff <(digest "$top/whole") <(digest .) | head -5)"
  rm -rf -- * .quintrel.resume && mkdir bin && printf '#!/bin/sh\necho $$ > "%s/gnuplot.pid"\nsleep 1000 & sleep 1000\n' "$top/plot" > bin/gnuplot
  chmod +x bin/gnuplot && study 40 html > quintrel.cnl
  echo "plots: SIG$signal while gnuplot draws ends it, status $status; --resume draws again"
done

# 3. A directory that cannot be entered: the system's reason and its name.
mkdir "$top/job" && study 2 "" > "$top/job/quintrel.cnl" && chmod 000 "$top/job"
cd "$top"
if [ "$(id -u)" = 0 ]; then
  command -v setpriv > /dev/null || { echo "unreadable directory: skipped, no setpriv to drop root"; exit 0; }
  run=(setpriv --reuid=nobody --regid=nogroup --clear-groups "$prog")
else
  run=("$prog")
fi
for mode in "" --check; do
  "${run[@]}" $mode job < /dev/null > out 2> err && status=0 || status=$?
  [ "$status" = 2 ] || fail "unreadable directory $mode: status $status"
  [ "$(cat err)" = "quintrel: job cannot be entered: Permission denied (quintrel --help tells more)" ] ||
    fail "unreadable directory $mode: $(cat err)"
done
chmod 755 "$top/job"
echo "directory: one that cannot be entered is named with the system's reason"

# 4. Control bytes of a directory argument are shown as ?.
"$prog" $'x\e[31mred' < /dev/null > out 2> err && status=0 || status=$?
[ "$status" = 2 ] || fail "control bytes: status $status"
[ "$(cat err)" = "quintrel: x?[31mred is not a directory (quintrel --help tells more)" ] || fail "control bytes: $(cat -v err)"
echo "directory: control bytes shown as ?"
