#!/usr/bin/env bash
# The kernels' partial sums and windows stay in registers: no innermost
# vector loop of a kernel object moves a vector register to or from the
# stack (tests/kernels/stack_loops.awk), and no kernel calls memmove or
# memcpy (a copy of a window the compiler did not turn into register
# moves). Checked on the build's own kernel objects, then on the lag sums,
# the fit's residual pass and the method estimators' sums compiled again at -O2, and, for the calls,
# at -O1 and -Os, for every level of this build.
#   registers_check.sh OBJDUMP CXX SOURCE_DIR X86_64(ON|OFF) "OBJECT;OBJECT;..."
set -euo pipefail
objdump=$1 cxx=$2 src=$3 x86=$4
IFS=';' read -r -a objects <<<"$5"
here=$(dirname "$0")
status=0

# check OBJECT LABEL [calls-only]
check() {
  local dis found
  dis=$("$objdump" -d --no-show-raw-insn "$1")
  if [ -z "${3:-}" ]; then
    found=$(awk -f "$here/stack_loops.awk" <<<"$dis")
    if [ -n "$found" ]; then
      echo "FAIL: $2: vector registers on the stack in a loop:" >&2
      echo "$found" | head -20 >&2
      status=1
    fi
  fi
  found=$(grep -E '(call|bl)[[:space:]].*<(memmove|memcpy)' <<<"$dis" || true)
  if [ -n "$found" ]; then
    echo "FAIL: $2: calls memmove or memcpy:" >&2
    echo "$found" >&2
    status=1
  fi
}

for o in "${objects[@]}"; do check "$o" "$(basename "$o")"; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
levels=(baseline x86-64-v2 x86-64-v3 x86-64-v4)
[ "$x86" = ON ] || levels=(baseline)
files=(estimation/lagsum_exact_kernel:fast estimation/lagsum_rounded_kernel:off estimation/far_kernel:off
  estimation/arsums_kernel:off)
for i in "${!levels[@]}"; do
  march=()
  [ "${levels[$i]}" = baseline ] || march=(-march="${levels[$i]}")
  for f in "${files[@]}"; do
    for opt in -O2 -O1 -Os; do
      o=$work/k.o
      "$cxx" -std=c++20 "$opt" "${march[@]}" -ffp-contract="${f#*:}" -I"$src/src" \
        -DQUINTREL_KERNEL_LEVEL="$i" -c "$src/src/${f%%:*}.cpp" -o "$o"
      calls_only=x
      [ "$opt" = -O2 ] && calls_only=
      check "$o" "${f%%:*} ${levels[$i]} $opt" $calls_only
    done
  done
done
[ $status -eq 0 ] && echo "${#objects[@]} kernel objects and ${#levels[@]} levels at -O1, -O2, -Os checked"
exit $status
