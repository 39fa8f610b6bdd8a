#!/usr/bin/env bash
# A one-node Slurm cluster, brought up here, runs a study through the
# project's scripts/slurm.sh (an array job of 5 parts and a merge job after
# it); the merged outputs must equal those of the same study run unsplit,
# and again after one part is lost and submitted anew with --rerun, after a
# part is cancelled before it starts (the merge names it and the --rerun
# command, which is run as it stands), after a part is cancelled as it runs
# (that command resumes it), when a part that finished is marked TIMEOUT,
# and with the README's plain array script.
#
#   slurm_check.sh QUINTREL
#
# It installs packages (scripts/deps.sh --cluster) and starts munged,
# slurmctld and slurmd, so it runs only when asked: QUINTREL_CLUSTER=1 (set
# by scripts/test.sh --cluster). It skips (status 77, one line) where the
# cluster cannot run: not root, no package archive, the Slurm ports busy.
# The daemons it started are stopped by their pid files when it ends.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
prog=$(realpath "$1")
source "$here/split_job.sh"

skip() {
  echo "slurm cluster test skipped: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
[ "${QUINTREL_CLUSTER:-}" = 1 ] || skip "not asked for (scripts/test.sh --cluster runs it)"
[ "$(id -u)" = 0 ] || skip "it must run as root (it installs packages and starts the daemons)"
# A connection that succeeds finds another daemon on the port.
for port in 6817 6818; do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    skip "port $port is in use (another Slurm daemon?)"
  fi
done

if ! command -v slurmctld >/dev/null || ! command -v slurmd >/dev/null ||
  ! command -v sbatch >/dev/null || ! command -v munged >/dev/null; then
  env DEBIAN_FRONTEND=noninteractive apt-get update -qq </dev/null >/dev/null 2>&1 ||
    skip "no package archive to install Slurm from (apt-get update failed)"
  start=$(date +%s.%N)
  "$root/scripts/deps.sh" --cluster >/dev/null
  awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN {printf "Slurm and munge installed in %.0f s\n", e - s}'
fi

work=$(mktemp -d)
chmod 755 "$work"
started_munged=0
# stop PIDFILE...: ends the daemons whose pid files are given and waits
# until they are gone, so that the ports and the munge socket are free.
stop() {
  local f pids=() pid
  for f in "$@"; do
    [ -s "$f" ] && pid=$(cat "$f") && kill "$pid" 2>/dev/null && pids+=("$pid")
  done
  for pid in "${pids[@]}"; do
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
}
cleanup() {
  if [ -s "$work/slurmctld.pid" ]; then
    scancel --quiet --name=quintrel-part,quintrel-merge >/dev/null 2>&1 || true
  fi
  stop "$work/slurmd.pid" "$work/slurmctld.pid"
  [ "$started_munged" = 0 ] || stop /run/munge/munged.pid
  rm -rf "$work"
}
trap cleanup EXIT

# munge authenticates the daemons and the commands to each other: one key,
# one munged running as the munge user. A munged already running is used.
if ! { [ -S /run/munge/munge.socket.2 ] && [ -s /run/munge/munged.pid ] &&
  kill -0 "$(cat /run/munge/munged.pid)" 2>/dev/null; }; then
  mkdir -p /run/munge
  chown munge:munge /run/munge
  chmod 755 /run/munge
  if [ ! -s /etc/munge/munge.key ]; then
    if command -v mungekey >/dev/null; then
      runuser -u munge -- mungekey --create --keyfile=/etc/munge/munge.key
    else
      create-munge-key -f
    fi
  fi
  chown munge:munge /etc/munge/munge.key
  chmod 0400 /etc/munge/munge.key
  runuser -u munge -- munged
  started_munged=1
fi

# The node as slurmd sees it (its name, processors and memory), reachable
# on the loopback address; every path of the cluster in $work. Memory is
# not a consumable resource (CR_Core): a job that asks for none would
# otherwise take the whole node, and the parts would run one at a time.
node=$(slurmd -C | head -n 1)
[[ $node =~ ^NodeName= ]] || fail "slurmd -C did not describe the node: $node"
mkdir "$work/state" "$work/spool"
cat >"$work/slurm.conf" <<EOF
ClusterName=quintrel-check
SlurmctldHost=$(hostname -s)(127.0.0.1)
SlurmUser=root
SlurmdUser=root
SlurmctldPort=6817
SlurmdPort=6818
AuthType=auth/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
# Jobs start as soon as a processor is free, not up to 3 s later.
SchedulerParameters=batch_sched_delay=0
MailProg=/bin/true
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
ReturnToService=2
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
$node NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=check Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$work/slurm.conf
show_logs() { tail -n 20 "$work"/slurm*.log >&2 2>/dev/null || true; }

slurmctld -c || { show_logs; fail "slurmctld did not start"; }
slurmd || { show_logs; fail "slurmd did not start"; }
# wait_for SECONDS TEXT COMMAND...: until the command's output is TEXT.
wait_for() {
  local limit=$1 want=$2 got="" i
  shift 2
  for ((i = 0; i < limit * 10; i++)); do
    got=$("$@" 2>/dev/null || true)
    [ "$got" = "$want" ] && return 0
    sleep 0.1
  done
  echo "waited $limit s for \"$want\" from $*, got \"$got\"" >&2
  return 1
}
wait_for 30 idle sinfo -h -o %T || { show_logs; fail "the node did not become idle"; }

# The tool as the jobs run it, held up where $work/hold says: "before K"
# keeps part K from starting for 10 minutes (to be cancelled), "after K"
# keeps it running 10 minutes after it finished (to meet its time limit),
# "during K" stops part K (SIGSTOP) once its first runs are written and
# writes their count to $work/stopped (to be cancelled with its runs half
# made). Each call's arguments are added to $work/calls.
cat >"$work/held-quintrel" <<EOF
#!/bin/bash
echo "\$*" >>"$work/calls"
hold=\$(cat "$work/hold" 2>/dev/null || true)
part="" of=""
for a in "\$@"; do [[ \$a =~ ^[0-9]+/[0-9]+\$ ]] && part=\${a%/*} of=\${a#*/}; done
[ -n "\$part" ] && [ "\$hold" = "before \$part" ] && sleep 600
if [ -n "\$part" ] && [ "\$hold" = "during \$part" ]; then
  "$prog" "\$@" &
  pid=\$!
  runs="\${@: -1}/parts/\$part-of-\$of/Runs.csv"
  until [ "\$(wc -l <"\$runs" 2>/dev/null || echo 0)" -ge 2 ]; do sleep 0.01; done
  kill -STOP "\$pid"
  wc -l <"\$runs" >"$work/stopped"
  wait "\$pid"
  exit
fi
"$prog" "\$@"
status=\$?
[ -n "\$part" ] && [ "\$hold" = "after \$part" ] && sleep 600
exit \$status
EOF
chmod 755 "$work/held-quintrel"

# submit ARGS...: scripts/slurm.sh on the split study, then waits (at most
# LIMIT seconds, default 90) for its two jobs to end; parts_id and merge_id
# are the jobs' ids. `hold` is run once the parts are submitted.
submit() {
  "$root/scripts/slurm.sh" --quintrel "$work/held-quintrel" "$@" "$work/split" >"$work/submitted" ||
    fail "scripts/slurm.sh $* failed"
  cat "$work/submitted"
  parts_id=$(sed -n 's/^parts: job \([0-9]*\) .*/\1/p' "$work/submitted")
  merge_id=$(sed -n 's/^merge: job \([0-9]*\) .*/\1/p' "$work/submitted")
  [ -n "$parts_id" ] && [ -n "$merge_id" ] || fail "scripts/slurm.sh printed no job ids"
  ${on_submit:-true}
  # squeue lists a job until it ends; sbatch --wait would poll far more slowly.
  wait_for "${LIMIT:-90}" "" squeue -h -j "$parts_id,$merge_id" -o %i || {
    squeue >&2
    show_logs
    fail "the jobs did not end within ${LIMIT:-90} s"
  }
}
# states JOB: the states of the job's tasks, sorted, without repeats.
states() { scontrol -o show job "$1" | grep -o 'JobState=[A-Z_]*' | sort -u | tr '\n' ' ' | sed 's/ $//'; }
# completed: both jobs of the last submission ended COMPLETED.
completed() {
  [ "$(states "$parts_id")" = JobState=COMPLETED ] && [ "$(states "$merge_id")" = JobState=COMPLETED ] || {
    cat "$work/split"/logs/*.out >&2 2>/dev/null || true
    fail "$1: the jobs ended as $(states "$parts_id") / $(states "$merge_id")"
  }
}

write_study "$work/unsplit"
"$prog" "$work/unsplit" </dev/null >/dev/null 2>&1 || fail "the unsplit study failed"

# More parts than the cluster's array jobs take: refused, naming the limit.
write_study "$work/many"
max=$(scontrol show config | awk '$1 == "MaxArraySize" {print $3}')
if "$root/scripts/slurm.sh" --parts "$max" --quintrel "$prog" "$work/many" >/dev/null 2>"$work/err"; then
  fail "--parts $max was submitted"
fi
grep -q "^quintrel-slurm: $max parts are more than this cluster's array jobs take (MaxArraySize = $max: at most $((max - 1)) parts); nothing submitted$" "$work/err" ||
  fail "--parts $max: $(cat "$work/err")"
[ -z "$(squeue -h -o %i)" ] || fail "--parts $max submitted a job"
write_study "$work/split"
submit --parts 5 --time 5
completed "--parts 5"
for k in 1 2 3 4 5; do
  [ -d "$work/split/parts/$k-of-5" ] || fail "no directory parts/$k-of-5"
done
[ -s "$work/split/logs/merge-$merge_id.out" ] || fail "no merge log in logs/"
for k in 1 2 3 4 5; do
  [ -e "$work/split/logs/part-${parts_id}_$k.out" ] || fail "no log of part $k in logs/"
done
[ -z "$(find "$work/split" -maxdepth 1 -name 'slurm-*.out')" ] || fail "Slurm's logs are in the study's directory"
same_outputs "$work/unsplit" "$work/split" || fail "the merged outputs differ from the unsplit job's"

# A part lost (its node failed, say): --rerun submits it and a new merge.
rm -r "$work/split/parts/3-of-5" "$work/split/ARfit.out"
submit --rerun 3 --time 5
completed "--rerun 3"
same_outputs "$work/unsplit" "$work/split" || fail "the merge after --rerun 3 differs from the unsplit job's"

# A part cancelled before it ended: the merge runs all the same (afterany),
# names the part and the command that resubmits it, and ends with status 1;
# that command, run as the log gives it, completes the job.
rm -rf "$work/split/parts" "$work/split/logs"
echo "before 4" >"$work/hold"
cancel_part() {
  wait_for 60 RUNNING squeue -h -j "${parts_id}_4" -o %T || fail "part 4 did not start"
  scancel "${parts_id}_4"
}
on_submit=cancel_part submit --parts 5 --time 5
[ "$(states "${parts_id}_4")" = JobState=CANCELLED ] || fail "part 4 ended as $(states "${parts_id}_4")"
[ "$(states "$merge_id")" = JobState=FAILED ] || fail "the merge after a cancelled part ended as $(states "$merge_id")"
log=$work/split/logs/merge-$merge_id.out
grep -q "^Parts to make again: 4$" "$log" || fail "the merge's log names no part to remake: $(cat "$log")"
again=$(sed -n 's/^Resubmit them with: //p' "$log")
[ -n "$again" ] || fail "the merge's log gives no command: $(cat "$log")"
rm "$work/hold"
eval "again=($again)"
[ "${again[-3]}" = --rerun ] && [ "${again[-2]}" = 4 ] || fail "the command to resubmit: ${again[*]}"
"${again[@]}" >"$work/submitted" || fail "${again[*]} failed"
parts_id=$(sed -n 's/^parts: job \([0-9]*\) .*/\1/p' "$work/submitted")
merge_id=$(sed -n 's/^merge: job \([0-9]*\) .*/\1/p' "$work/submitted")
wait_for 90 "" squeue -h -j "$parts_id,$merge_id" -o %i || fail "the resubmitted jobs did not end within 90 s"
completed "the merge log's --rerun command"
same_outputs "$work/unsplit" "$work/split" || fail "the merge after a cancelled part differs from the unsplit job's"

# A part cancelled while it runs (Slurm's SIGTERM, as at a time limit):
# its finished runs are kept; the merge names it, and the --rerun command
# of its log resumes it (quintrel --resume) to the unsplit job's outputs.
# The study is long enough that a part is stopped inside its runs.
long_study() {
  mkdir -p "$1"
  printf 'runs=60000 *\nthreshold=0.05 *\nseed=42 csv summary *\n#\n' >"$1/quintrel.cnl"
  printf 'size=1000 *\nmodel=gaussian *\nAR lag=2 *\ntype=none *\nfit=AR(12) *\n' >>"$1/quintrel.cnl"
  printf 'magnitude=0.9 *\nfrequency=0.1 *\nstd dev=1.0 repeat=60000 *\n#\n' >>"$1/quintrel.cnl"
}
long_study "$work/long-unsplit"
"$prog" "$work/long-unsplit" </dev/null >/dev/null 2>&1 || fail "the unsplit long study failed"
rm -rf "$work/split"
long_study "$work/split"
echo "during 3" >"$work/hold"
: >"$work/calls"
cancel_running() {
  wait_for 60 yes bash -c "[ -s '$work/stopped' ] && echo yes" || fail "part 3 was not stopped inside its runs"
  scancel "${parts_id}_3"
}
on_submit=cancel_running submit --parts 5 --time 5
rm "$work/hold"
[ "$(states "${parts_id}_3")" = JobState=CANCELLED ] || fail "the running part 3 ended as $(states "${parts_id}_3")"
[ "$(states "$merge_id")" = JobState=FAILED ] || fail "the merge after a part cancelled as it ran ended as $(states "$merge_id")"
[ -e "$work/split/parts/3-of-5/.quintrel.resume" ] || fail "the cancelled part 3 kept no journal"
kept=$(($(wc -l <"$work/split/parts/3-of-5/Runs.csv") - 1))
[ "$kept" -ge 1 ] || fail "the cancelled part 3 kept no run"
log=$work/split/logs/merge-$merge_id.out
grep -q "^ Part 3 of 5 was interrupted: go on with it with quintrel --resume --part 3/5$" "$log" ||
  fail "the merge's log does not say to resume part 3: $(cat "$log")"
grep -q "^Parts to make again: 3$" "$log" || fail "the merge's log names no part to remake: $(cat "$log")"
again=$(sed -n 's/^Resubmit them with: //p' "$log")
eval "again=($again)"
"${again[@]}" >"$work/submitted" || fail "${again[*]} failed"
parts_id=$(sed -n 's/^parts: job \([0-9]*\) .*/\1/p' "$work/submitted")
merge_id=$(sed -n 's/^merge: job \([0-9]*\) .*/\1/p' "$work/submitted")
wait_for 90 "" squeue -h -j "$parts_id,$merge_id" -o %i || fail "the resubmitted jobs did not end within 90 s"
completed "the --rerun of a part cancelled as it ran"
grep -q -- "--resume --part 3/5 " "$work/calls" || fail "the rerun of part 3 did not resume it: $(cat "$work/calls")"
same_outputs "$work/long-unsplit" "$work/split" || fail "the merge after a resumed part differs from the unsplit job's"
[ -e "$work/split/logs/part-${parts_id}_3.out" ] || fail "no log of the rerun part in logs/"
echo "slurm: a part cancelled after $kept of its runs was resumed by --rerun to the unsplit job's outputs"
rm -rf "$work/split"
write_study "$work/split"

# The README's plain array script, as it stands (the tool and the study's
# directory put in), and the merge it gives after it: the unsplit outputs.
rm -rf "$work/plain"
write_study "$work/plain"
mkdir "$work/plain/logs"
sed -n '/plain array job/,/^```$/p' "$root/README.md" | sed '1,/^```bash$/d; /^```$/d' |
  sed "s|/scratch/study|$work/plain|g; s|^quintrel |\"$prog\" |" >"$work/plain.sh"
grep -q 'SLURM_ARRAY_TASK_ID/8' "$work/plain.sh" || fail "no array script in the README: $(cat "$work/plain.sh")"
parts_id=$(sbatch --parsable "$work/plain.sh" </dev/null) || fail "the README's array script was not submitted"
parts_id=${parts_id%%;*}
merge_id=$(sbatch --parsable --dependency="afterany:$parts_id" --chdir="$work/plain" \
  --output=logs/merge-%j.out --wrap "$prog --merge $work/plain" </dev/null) || fail "the README's merge was not submitted"
merge_id=${merge_id%%;*}
wait_for 90 "" squeue -h -j "$parts_id,$merge_id" -o %i || fail "the README's jobs did not end within 90 s"
completed "the README's array script"
same_outputs "$work/unsplit" "$work/plain" || fail "the README's array script and merge differ from the unsplit job's"
echo "slurm: the README's array script of 8 parts and its merge give the unsplit job's outputs"

# A part that finished its runs but outlived its time limit ends as
# TIMEOUT: the merge, after any end, finds it complete and merges.
rm -rf "$work/split/parts" "$work/split/logs"
echo "after 2" >"$work/hold"
LIMIT=240 submit --parts 5 --time 1
rm "$work/hold"
[ "$(states "${parts_id}_2")" = JobState=TIMEOUT ] || fail "part 2 ended as $(states "${parts_id}_2")"
[ "$(states "$merge_id")" = JobState=COMPLETED ] || {
  cat "$work/split/logs/merge-$merge_id.out" >&2
  fail "the merge after a TIMEOUT part that finished ended as $(states "$merge_id")"
}
same_outputs "$work/unsplit" "$work/split" || fail "the merge after a TIMEOUT part differs from the unsplit job's"
echo "slurm: 5 parts and their merge give the unsplit job's outputs, also after a part is lost, cancelled or marked TIMEOUT; $max parts refused (MaxArraySize $max)"
