#!/usr/bin/env bash
# Submits a quintrel job to Slurm as an array job of its parts and a merge
# job that runs once every part has ended:
#
#   quintrel-slurm [options] [DIR] [-- SBATCH-OPTION...]
#
#     DIR                 the job's directory, holding quintrel.cnl (default:
#                         the working directory); every node must see it at
#                         the same path (a shared file system)
#     --parts M           number of parts, 1 or more (default 10): array
#                         task K runs `quintrel --part K/M DIR`
#     --partition NAME    Slurm partition of both jobs
#     --account NAME      account charged for both jobs (sbatch --account)
#     --qos NAME          quality of service of both jobs (sbatch --qos)
#     --time LIMIT        time limit of each part, in a form sbatch reads
#                         (minutes, H:MM:SS, D-HH:MM, ...)
#     --mem SIZE          memory of each part (a number with K, M, G or T)
#     --merge-time LIMIT  time limit of the merge (default: --time)
#     --merge-mem SIZE    memory of the merge (default: --mem)
#     --cpus N            processors of each part: the part runs with
#                         `--jobs N` threads (default 1)
#     --throttle N        at most N parts run at once (the array's %N)
#     --part-option OPT   one more sbatch option of the parts only, such as
#                         --constraint=avx2 (may be given again)
#     --merge-option OPT  one more sbatch option of the merge only
#     -- OPT...           every word after -- is an sbatch option of both
#                         jobs, such as --mail-type=END --constraint=avx2
#     --rerun LIST        submit only these parts (a list such as 3,7-9) of
#                         the split whose parts are in DIR/parts (the number
#                         of parts is taken from there) and a new merge; a
#                         part that an interrupt, a kill or a time limit
#                         ended goes on from its last complete run
#                         (quintrel --resume --part K/M)
#     --quintrel PROGRAM  the tool the jobs run (default: quintrel beside
#                         this script, else the one on PATH)
#     --dry-run           print the sbatch commands instead of running them
#
# Before anything is submitted the control file is checked (quintrel
# --check, whose message is shown when it fails), it must hold seed= (parts
# made apart share one seed), and the array must fit the cluster's
# MaxArraySize. The script prints the ids of the array job and of the merge
# job. The merge job runs when every part has ended, whatever its state
# (afterany): it merges when every part is complete, and otherwise writes
# the parts to make again and the exact command that resubmits them to its
# log and ends with status 1. Logs go to DIR/logs/ (part-<job>_<K>.out,
# merge-<job>.out).
set -euo pipefail

usage() { sed -n '2,50p' "$0" | sed 's/^# \{0,1\}//'; }
refuse() {
  echo "quintrel-slurm: $*" >&2
  exit 2
}
# need_value OPTION ARGUMENTS...: an option that takes a value has one.
need_value() { [ $# -ge 2 ] || refuse "$1 needs a value"; }
is_count() { [[ $1 =~ ^[1-9][0-9]{0,6}$ ]]; }
is_name() { [[ $1 =~ ^[A-Za-z0-9_.][A-Za-z0-9_.,-]*$ ]]; }
# minutes, M:S, H:M:S, D-H, D-H:M, D-H:M:S
is_time() { [[ $1 =~ ^([0-9]+(:[0-9]+){0,2}|[0-9]+-[0-9]+(:[0-9]+){0,2})$ ]]; }
is_mem() { [[ $1 =~ ^[1-9][0-9]{0,8}[KMGT]?$ ]]; }

parts="" partition="" account="" qos="" time_limit="" mem="" merge_time="" merge_mem=""
cpus=1 throttle="" rerun="" tool="" dry_run=0 dir=""
both_opts=() part_opts=() merge_opts=()
original=("$@")
while [ $# -gt 0 ]; do
  case "$1" in
    --parts) need_value "$@"; parts=$2; shift 2 ;;
    --partition) need_value "$@"; partition=$2; shift 2 ;;
    --account) need_value "$@"; account=$2; shift 2 ;;
    --qos) need_value "$@"; qos=$2; shift 2 ;;
    --time) need_value "$@"; time_limit=$2; shift 2 ;;
    --mem) need_value "$@"; mem=$2; shift 2 ;;
    --merge-time) need_value "$@"; merge_time=$2; shift 2 ;;
    --merge-mem) need_value "$@"; merge_mem=$2; shift 2 ;;
    --cpus) need_value "$@"; cpus=$2; shift 2 ;;
    --throttle) need_value "$@"; throttle=$2; shift 2 ;;
    --part-option) need_value "$@"; part_opts+=("$2"); shift 2 ;;
    --merge-option) need_value "$@"; merge_opts+=("$2"); shift 2 ;;
    --rerun) need_value "$@"; rerun=$2; shift 2 ;;
    --quintrel) need_value "$@"; tool=$2; shift 2 ;;
    --dry-run) dry_run=1; shift ;;
    -h | --help) usage; exit 0 ;;
    --) shift; both_opts+=("$@"); shift $# ;;
    -*) refuse "unknown option $1 (sbatch's own options go after --)" ;;
    *) [ -z "$dir" ] || refuse "more than one directory"; dir=$1; shift ;;
  esac
done

# Every value reaches sbatch as one argument of its own, never through a
# shell; the checks keep values sbatch would misread (or read as another
# option) from reaching it at all.
[ -z "$parts" ] || is_count "$parts" || refuse "--parts needs a whole number from 1 to 9999999: $parts"
is_count "$cpus" || refuse "--cpus needs a whole number from 1 to 9999999: $cpus"
[ -z "$throttle" ] || is_count "$throttle" || refuse "--throttle needs a whole number from 1 to 9999999: $throttle"
for named in "--partition:$partition" "--account:$account" "--qos:$qos"; do
  value=${named#*:}
  [ -z "$value" ] || is_name "$value" || refuse "${named%%:*} needs a name (letters, digits, _ . , -): $value"
done
for timed in "--time:$time_limit" "--merge-time:$merge_time"; do
  value=${timed#*:}
  [ -z "$value" ] || is_time "$value" || refuse "${timed%%:*} needs a time limit such as 90, 1:30:00 or 2-12:00: $value"
done
for sized in "--mem:$mem" "--merge-mem:$merge_mem"; do
  value=${sized#*:}
  [ -z "$value" ] || is_mem "$value" || refuse "${sized%%:*} needs a size such as 500M or 4G: $value"
done
# A word that is no option would be taken by sbatch for the batch script.
for opt in "${both_opts[@]}" "${part_opts[@]}" "${merge_opts[@]}"; do
  [[ $opt == -?* ]] || refuse "sbatch options start with -: $opt"
done

dir=${dir:-.}
[ -d "$dir" ] || refuse "no directory $dir"
[ -f "$dir/quintrel.cnl" ] || refuse "no quintrel.cnl in $dir"
dir=$(cd -- "$dir" && pwd -P)

# The split of a rerun is the one in DIR/parts: its number of parts.
split_of() {
  local name ns=""
  for name in "$dir"/parts/*-of-*; do
    [ -e "$name" ] || continue
    name=${name##*-of-}
    [[ $name =~ ^[0-9]+$ ]] && [[ " $ns " != *" $name "* ]] && ns="$ns $name"
  done
  echo $ns
}
if [ -n "$rerun" ]; then
  found=$(split_of)
  [ -n "$found" ] || refuse "--rerun needs the parts of an earlier split in $dir/parts: there are none"
  [[ $found != *" "* ]] || refuse "$dir/parts holds the parts of more than one split ($found parts): remove those not wanted"
  [ -z "$parts" ] || [ "$parts" = "$found" ] ||
    refuse "--parts $parts differs from the split in $dir/parts, of $found parts"
  parts=$found
  [[ $rerun =~ ^[0-9]+(-[0-9]+)?(,[0-9]+(-[0-9]+)?)*$ ]] ||
    refuse "--rerun needs a list of parts such as 3,7-9: $rerun"
  IFS=, read -r -a ranges <<<"$rerun"
  for range in "${ranges[@]}"; do
    first=${range%-*} last=${range#*-}
    if ((10#$first < 1 || 10#$last > parts || 10#$first > 10#$last)); then
      refuse "--rerun $range is not a part or a range of parts within 1 to $parts"
    fi
  done
fi
parts=${parts:-10}
array=${rerun:-1-$parts}
[ -z "$throttle" ] || array="$array%$throttle"

if [ -z "$tool" ]; then
  here=$(dirname -- "$(realpath -- "$0")")
  if [ -x "$here/quintrel" ]; then
    tool=$here/quintrel
  else
    tool=$(command -v quintrel) || refuse "no quintrel beside this script nor on PATH: give --quintrel PROGRAM"
  fi
fi
[ -f "$tool" ] && [ -x "$tool" ] || refuse "--quintrel $tool is not an executable file"
# The jobs run on other nodes, in another working directory.
tool=$(realpath -- "$tool")
self=$(realpath -- "$0")

# The command that resubmits parts, for the merge's log: this script with
# the options it was given but --parts, --rerun and --dry-run (the split is
# taken from DIR/parts), then --rerun LIST DIR and the sbatch options of
# both jobs after --.
rerun_cmd=("$self")
set -- "${original[@]}"
while [ $# -gt 0 ]; do
  case "$1" in
    --rerun | --parts) shift 2 ;;
    --dry-run | -h | --help) shift ;;
    --quintrel) rerun_cmd+=(--quintrel "$tool"); shift 2 ;;
    --) shift $# ;;
    -*) rerun_cmd+=("$1" "$2"); shift 2 ;;
    *) shift ;;
  esac
done

# Slurm keeps a copy of the batch script at submission, so the temporary
# files may go when this script ends. Their text is fixed: what varies
# reaches them as arguments.
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
cat >"$work/part.sh" <<'EOF'
#!/bin/bash
# One task of a quintrel array job: part $SLURM_ARRAY_TASK_ID of $2.
# Arguments: the tool, the number of parts, the job's directory, threads.
# A part that an interrupt, a kill or a time limit ended (its journal is
# there) goes on from its last complete run.
set -eu
part=$SLURM_ARRAY_TASK_ID/$2
resume=()
[ -e "$3/parts/$SLURM_ARRAY_TASK_ID-of-$2/.quintrel.resume" ] && resume=(--resume)
exec "$1" --jobs "$4" "${resume[@]}" --part "$part" "$3"
EOF
cat >"$work/merge.sh" <<'EOF'
#!/bin/bash
# The merge of a quintrel job's parts, once every part has ended.
# Arguments: the tool, the job's directory, the number W of words that
# follow of the command that resubmits parts (before its --rerun), those
# words, then the sbatch options of both jobs.
set -u
tool=$1 dir=$2 w=$3
shift 3
cmd=("${@:1:w}")
shift "$w"
out=$("$tool" --merge "$dir" 2>&1) && status=0 || status=$?
printf '%s\n' "$out"
[ "$status" = 0 ] && exit 0
remake=$(printf '%s\n' "$out" | sed -n 's/^ Part \([0-9]*\) of [0-9]* .*: \(make it again\|go on with it\) with quintrel .*--part .*/\1/p' | paste -sd, -)
if [ -n "$remake" ]; then
  cmd+=(--rerun "$remake" "$dir")
  [ $# = 0 ] || cmd+=(-- "$@")
  printf -v line '%q ' "${cmd[@]}"
  echo "Parts to make again: $remake"
  echo "Resubmit them with: ${line% }"
fi
exit 1
EOF

common=(--chdir="$dir")
[ -z "$partition" ] || common+=(--partition="$partition")
[ -z "$account" ] || common+=(--account="$account")
[ -z "$qos" ] || common+=(--qos="$qos")
part_limits=() merge_limits=()
[ -z "$time_limit" ] || part_limits+=(--time="$time_limit")
[ -z "$mem" ] || part_limits+=(--mem="$mem")
merge_time=${merge_time:-$time_limit} merge_mem=${merge_mem:-$mem}
[ -z "$merge_time" ] || merge_limits+=(--time="$merge_time")
[ -z "$merge_mem" ] || merge_limits+=(--mem="$merge_mem")

part_cmd=(sbatch --parsable "${common[@]}" "${part_limits[@]}" --job-name=quintrel-part --array="$array"
  --cpus-per-task="$cpus" --output=logs/part-%A_%a.out "${both_opts[@]}" "${part_opts[@]}"
  "$work/part.sh" "$tool" "$parts" "$dir" "$cpus")
merge_cmd=(sbatch --parsable "${common[@]}" "${merge_limits[@]}" --job-name=quintrel-merge
  --output=logs/merge-%j.out "${both_opts[@]}" "${merge_opts[@]}")
merge_args=("$work/merge.sh" "$tool" "$dir" "${#rerun_cmd[@]}" "${rerun_cmd[@]}" "${both_opts[@]}")

# show WORDS...: one command line, each word quoted as the shell would need.
show() {
  local line
  printf -v line '%q ' "$@"
  echo "${line% }"
}
if [ "$dry_run" = 1 ]; then
  show "${part_cmd[@]}"
  show "${merge_cmd[@]}" "--dependency=afterany:PARTS" "${merge_args[@]}"
  exit 0
fi

# A control file that cannot run is refused here, not in every task.
if ! checked=$("$tool" --check "$dir" 2>&1); then
  printf '%s\n' "$checked" >&2
  echo "quintrel-slurm: $dir/quintrel.cnl does not pass quintrel --check; nothing submitted" >&2
  exit 1
fi
# seed= in the program block (the lines before the first #), outside the
# comment that follows a *.
if ! awk '/^#/ {exit 1} {sub(/\*.*/, "")} /seed=/ {found = 1; exit 0} END {exit !found}' "$dir/quintrel.cnl"; then
  echo "quintrel-slurm: $dir/quintrel.cnl has no seed= in its program block: parts made apart must share one seed; nothing submitted" >&2
  exit 1
fi
command -v sbatch >/dev/null || { echo "quintrel-slurm: sbatch not found" >&2; exit 1; }
# The highest array index the cluster takes is MaxArraySize - 1.
max_array=$(scontrol show config 2>/dev/null | awk '$1 == "MaxArraySize" {print $3}')
if [[ $max_array =~ ^[0-9]+$ ]] && ((parts > max_array - 1)); then
  echo "quintrel-slurm: $parts parts are more than this cluster's array jobs take (MaxArraySize = $max_array: at most $((max_array - 1)) parts); nothing submitted" >&2
  exit 1
fi
mkdir -p "$dir/logs"

# --parsable prints "jobid" or "jobid;cluster".
parts_id=$("${part_cmd[@]}" </dev/null)
parts_id=${parts_id%%;*}
[[ $parts_id =~ ^[0-9]+$ ]] || { echo "quintrel-slurm: sbatch gave no job id: $parts_id" >&2; exit 1; }
echo "parts: job $parts_id (array $array of $parts)"
merge_id=$("${merge_cmd[@]}" --dependency="afterany:$parts_id" "${merge_args[@]}" </dev/null)
merge_id=${merge_id%%;*}
[[ $merge_id =~ ^[0-9]+$ ]] || { echo "quintrel-slurm: sbatch gave no job id: $merge_id" >&2; exit 1; }
echo "merge: job $merge_id (after job $parts_id)"
