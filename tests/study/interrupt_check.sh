#!/usr/bin/env bash
# Real signals to the program in the middle of a long study. SIGINT and
# SIGTERM end it after the run in progress with status 130 and 143, the
# record " Interrupted after run N" in the report and on standard error and
# a partial Summary.out of runs 1 to N; a second job started in the
# directory meanwhile stops at once. SIGKILL leaves no earlier job's
# Summary.out, no CSV line cut, and every run that has its Runs.csv row has
# all its Lags.csv rows.
set -euo pipefail
prog=$(realpath "$1")
top=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$top"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# With job control on, a background job keeps SIGINT (a shell without it
# starts background jobs with SIGINT ignored, and the program keeps it so).
set -m

# A study far longer than the test: a million runs of 2000 values.
control() {
  printf 'runs=1000000 *\nthreshold=0.05 *\nseed=42 csv summary *\n#\n'
  printf 'size=2000 *\nmodel=gaussian *\nAR lag=2 *\ntype=none *\nfit=AR(12) *\n'
  printf 'magnitude=0.9 *\nfrequency=0.1 *\nstd dev=1.0 repeat=1000000 *\n#\n'
}

# Starts the job in a fresh directory beside an earlier job's Summary.out
# and waits until Runs.csv holds the rows of 3 runs.
start() {
  mkdir "$top/$1"
  cd "$top/$1"
  control > quintrel.cnl
  echo " an earlier job's summary" > Summary.out
  "$prog" < /dev/null > out 2> err &
  pid=$!
  for _ in $(seq 1200); do
    if [ -f Runs.csv ] && [ "$(wc -l < Runs.csv)" -ge 4 ]; then return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "$1: the job ended by itself"
    sleep 0.05
  done
  fail "$1: Runs.csv did not get 3 rows"
}

finish() {
  wait "$pid" 2>/dev/null && status=0 || status=$?
  pid=
}

# Every line of both files is whole (the fields of its header, 50 and 6,
# the last line ended), and each fitted run's count of kept lags is its
# number of Lags.csv rows (the columns found by their names).
csv_consistent() {
  for f in Runs.csv Lags.csv; do
    [ "$(tail -c 1 "$f" | od -An -c | tr -d ' ')" = '\n' ] || fail "$1: $f ends inside a line"
  done
  [ "$(head -1 Runs.csv | awk -F, '{ print NF }')" = 50 ] || fail "$1: the head of Runs.csv is not 50 fields"
  for f in Runs.csv Lags.csv; do
    awk -F, 'NR == 1 { n = NF } NR > 1 && NF != n { exit 1 }' "$f" || fail "$1: a $f row is not the fields of its head"
  done
  awk -F, 'FILENAME == "Lags.csv" { if (FNR > 1) rows[$1]++; next }
           FNR == 1 { for (k = 1; k <= NF; k++) col[$k] = k; next }
           $col["outcome"] == "fitted" && rows[$1] + 0 != $col["count"] { bad = $1 }
           END { if (bad != "") { print bad; exit 1 } }' Lags.csv Runs.csv \
    || fail "$1: a run's Lags.csv rows are not all there"
}

for signal in INT TERM; do
  start "$signal"
  if [ "$signal" = INT ]; then
    # A second job in the directory stops at once and touches no output.
    before=$(stat -c %i Summary.out)
    "$prog" < /dev/null > out2 2> err2 && status=0 || status=$?
    [ "$status" -eq 1 ] || fail "a second job: exit status $status"
    [ "$(cat out2)" = " **** Another job holds .quintrel.lock in this directory: one job at a time may run in a directory" ] \
      || fail "a second job wrote: $(cat out2)"
    [ "$(stat -c %i Summary.out)" = "$before" ] && [ ! -s Summary.out ] || fail "a second job touched Summary.out"
    rm out2 err2
  fi
  kill -"$signal" "$pid"
  finish
  want=$([ "$signal" = INT ] && echo 130 || echo 143)
  [ "$status" -eq "$want" ] || fail "SIG$signal: exit status $status, not $want"
  record=$(grep -x ' Interrupted after run [0-9]*' err) || fail "SIG$signal: no record on standard error: $(cat err)"
  n=${record##* }
  grep -qx "$record" ARfit.out || fail "SIG$signal: no record in ARfit.out"
  [ "$(tail -n 2 err)" = "$(printf 'Program Completed\nPress Enter to Continue.')" ] || fail "SIG$signal: no closing lines"
  [ "$(sed -n 1p Summary.out)" = " Study summary: $n runs (runs 1 to $n) of a job of 1000000 runs, seed=42" ] \
    || fail "SIG$signal: summary title $(sed -n 1p Summary.out)"
  [ "$(sed -n 2p Summary.out)" = " Partial: the job was interrupted after run $n; the runs up to it are summarised" ] \
    || fail "SIG$signal: summary marker $(sed -n 2p Summary.out)"
  [ "$(wc -l < Runs.csv)" -eq $((n + 1)) ] || fail "SIG$signal: Runs.csv rows are not runs 1 to $n"
  csv_consistent "SIG$signal"
done

start KILL
kill -KILL "$pid"
finish
[ "$status" -eq 137 ] || fail "SIGKILL: exit status $status"
[ ! -s Summary.out ] || fail "SIGKILL: Summary.out holds $(head -c 80 Summary.out)"
csv_consistent SIGKILL
echo "interrupts checked"
