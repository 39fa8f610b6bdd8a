#!/usr/bin/env bash
# scripts/slurm.sh without a cluster: each malformed option is refused with
# status 2 and one line before anything is submitted, --dry-run shows the
# two sbatch commands, every value one argument of its own, and a control
# file that fails the check or lacks seed= is refused with its reason.
#
#   slurm_script_check.sh QUINTREL
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
script=$here/../../scripts/slurm.sh
prog=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir "$work/job" "$work/empty" "$work/split"
printf 'runs=10 *\nthreshold=0.05 *\nseed=7 *\n#\n' >"$work/job/quintrel.cnl"
cp "$work/job/quintrel.cnl" "$work/split/"
mkdir -p "$work/split/parts/"{1,2,3,4,5}-of-5

# arguments (one string, split at blanks) | the refusal on standard error
cases=(
  "--parts 0|--parts needs a whole number from 1 to 9999999: 0"
  "--parts 12x|--parts needs a whole number from 1 to 9999999: 12x"
  "--cpus -1|--cpus needs a whole number from 1 to 9999999: -1"
  "--throttle 0|--throttle needs a whole number from 1 to 9999999: 0"
  "--time 1h|--time needs a time limit such as 90, 1:30:00 or 2-12:00: 1h"
  "--merge-time 1h|--merge-time needs a time limit such as 90, 1:30:00 or 2-12:00: 1h"
  "--mem 4GB|--mem needs a size such as 500M or 4G: 4GB"
  "--merge-mem 4GB|--merge-mem needs a size such as 500M or 4G: 4GB"
  "--partition -x|--partition needs a name (letters, digits, _ . , -): -x"
  "--partition a;b|--partition needs a name (letters, digits, _ . , -): a;b"
  "--account a;b|--account needs a name (letters, digits, _ . , -): a;b"
  "--qos a;b|--qos needs a name (letters, digits, _ . , -): a;b"
  "--part-option avx2|sbatch options start with -: avx2"
  "DIR -- --mail-type=END x|sbatch options start with -: x"
  "--rerun 6 SPLIT|--rerun 6 is not a part or a range of parts within 1 to 5"
  "--rerun 4-2 SPLIT|--rerun 4-2 is not a part or a range of parts within 1 to 5"
  "--rerun 1,,2 SPLIT|--rerun needs a list of parts such as 3,7-9: 1,,2"
  "--parts 4 --rerun 2 SPLIT|--parts 4 differs from the split in SPLIT/parts, of 5 parts"
  "--rerun 2 DIR|--rerun needs the parts of an earlier split in DIR/parts: there are none"
  "--mem|--mem needs a value"
  "--wrap|unknown option --wrap (sbatch's own options go after --)"
  "DIR DIR|more than one directory"
  "EMPTY|no quintrel.cnl in EMPTY"
  "--quintrel /nonexistent DIR|--quintrel /nonexistent is not an executable file"
)
for row in "${cases[@]}"; do
  args=${row%%|*} want=${row#*|}
  want=${want//EMPTY/$work/empty}
  want=${want//SPLIT/$work/split}
  want=${want//DIR/$work/job}
  read -r -a argv <<<"${args//DIR/$work/job}"
  argv=("${argv[@]//EMPTY/$work/empty}")
  argv=("${argv[@]//SPLIT/$work/split}")
  "$script" --quintrel "$prog" "${argv[@]}" >"$work/out" 2>"$work/err" && status=0 || status=$?
  [ "$status" = 2 ] || fail "$args: exit status $status"
  [ ! -s "$work/out" ] || fail "$args: wrote to standard output"
  [ "$(cat "$work/err")" = "quintrel-slurm: $want" ] || fail "$args: refused with: $(cat "$work/err")"
done

# A directory with a blank and a quote stays one argument.
odd="$work/a b'c"
mkdir "$odd" && cp "$work/job/quintrel.cnl" "$odd/"
mkdir -p "$odd/parts/"{1,2,3,4,5,6,7}-of-7
"$script" --dry-run --rerun 2,5-6 --partition short --account lab --qos long --throttle 2 --time 0-01:30 \
  --mem 2G --merge-time 20 --merge-mem 8G --cpus 2 --part-option --constraint=avx2 --merge-option --nice=5 \
  --quintrel "$prog" "$odd" -- --mail-type=END >"$work/plan" || fail "--dry-run failed"
mapfile -t plan <"$work/plan"
[ "${#plan[@]}" = 2 ] || fail "--dry-run printed ${#plan[@]} lines"
eval "part=(${plan[0]})"
eval "merge=(${plan[1]})"
common=(--parsable "--chdir=$odd" --partition=short --account=lab --qos=long)
want_part=(sbatch "${common[@]}" --time=0-01:30 --mem=2G --job-name=quintrel-part "--array=2,5-6%2"
  --cpus-per-task=2 --output=logs/part-%A_%a.out --mail-type=END --constraint=avx2 "${part[-5]}" "$prog" 7 "$odd" 2)
self=$(realpath "$script")
again=("$self" --partition short --account lab --qos long --throttle 2 --time 0-01:30 --mem 2G --merge-time 20
  --merge-mem 8G --cpus 2 --part-option --constraint=avx2 --merge-option --nice=5 --quintrel "$prog")
want_merge=(sbatch "${common[@]}" --time=20 --mem=8G --job-name=quintrel-merge --output=logs/merge-%j.out
  --mail-type=END --nice=5 --dependency=afterany:PARTS "${merge[-(${#again[@]} + 5)]}" "$prog" "$odd" "${#again[@]}" "${again[@]}"
  --mail-type=END)
[ "${part[*]}" = "${want_part[*]}" ] && [ "${#part[@]}" = "${#want_part[@]}" ] ||
  fail "the array job would be submitted as: ${plan[0]}"
[ "${merge[*]}" = "${want_merge[*]}" ] && [ "${#merge[@]}" = "${#want_merge[@]}" ] ||
  fail "the merge job would be submitted as: ${plan[1]}"

# Refused before anything is submitted, with the reason (sbatch is never
# reached: PATH holds no sbatch here).
block='size=50 *\nmodel=gaussian *\nAR lag=2 *\ntype=none *\nfit=AR(4) *\nmagnitude=0.9 *\nfrequency=0.1 *\nstd dev=1.0 *\nrepeat=2 *\n#\n'
printf "runs=2 *\nthreshold=0.05 *  seed=1 after the comment mark is no seed\n#\n$block" >"$work/empty/quintrel.cnl"
PATH=/usr/bin:/bin "$script" --quintrel "$prog" "$work/empty" >"$work/out" 2>"$work/err" && fail "a file without seed= was submitted"
grep -q "has no seed= in its program block: parts made apart must share one seed; nothing submitted" "$work/err" ||
  fail "no seed=: $(cat "$work/err")"
printf 'runs=2 *\nthreshold=0.05 *\nseed=1 *\n#\nsize=50 *\nfit=AR(30) *\n#\n' >"$work/empty/quintrel.cnl"
PATH=/usr/bin:/bin "$script" --quintrel "$prog" "$work/empty" >"$work/out" 2>"$work/err" && fail "a file that fails the check was submitted"
head -n 1 "$work/err" | grep -q "^ " || fail "the check's own message is not shown: $(cat "$work/err")"
grep -q "does not pass quintrel --check; nothing submitted" "$work/err" || fail "check: $(cat "$work/err")"
echo "slurm.sh: options checked, the sbatch commands as planned, bad files refused with their reason"
