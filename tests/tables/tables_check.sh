#!/usr/bin/env bash
# The tables of a study (word tables) as a paper would use them: runs the
# bundled grid example (an AR(2) at 5 sample sizes by 3 root magnitudes,
# and its white-noise baseline at n = 200) and a study of 20 conditions (the
# same 15 and white noise at each of the 5 sizes), both with 40 runs per
# condition, and the bundled methods example (5 methods compared on the same
# 15 conditions) with 20, each with the word tables, compiles every Tables/*.tex in a minimal
# LaTeX document with booktabs (pdflatex, Debian's texlive-latex-base and
# texlive-latex-recommended) and wants each table of the two grids to fit
# the text width of an article (no overfull box; five methods' columns of
# 1,000 runs' digits do not), and checks every cell of every table against
# Summary.csv (tables_check.py).
# Installs the TeX packages with apt-get where it runs as root (or has a
# sudo without password) and they are missing; exits 77 (skipped) with a
# one-line reason only where they cannot be had.
# Usage: tables_check.sh QUINTREL_BINARY
set -euo pipefail
quintrel=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
examples=$here/../../examples

# Installs the Debian packages given when the check `test` fails.
install() {
  local test=$1; shift
  eval "$test" >/dev/null 2>&1 && return 0
  local root=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo -n true 2>/dev/null || return 1
    root=(sudo -n)
  fi
  local apt=("${root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
  "${apt[@]}" install -y -qq "$@" </dev/null >/dev/null 2>&1 ||
    { "${apt[@]}" update -qq </dev/null >/dev/null 2>&1 && "${apt[@]}" install -y -qq "$@" </dev/null >/dev/null 2>&1; } ||
    return 1
  eval "$test" >/dev/null 2>&1
}
install "command -v pdflatex" texlive-latex-base &&
  install "kpsewhich booktabs.sty | grep -q ." texlive-latex-recommended ||
  { echo "SKIP: pdflatex with booktabs cannot be installed here (no root or sudo, or apt-get failed)"; exit 77; }
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed: the cells cannot be checked"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/grid" "$work/grid20" "$work/methods"
# The grid example with 40 runs per condition and the word tables.
sed -e 's/^runs=16000 /runs=640   /' -e 's/^repeat=1000 /repeat=40 /' -e 's/ repeat=1000 / repeat=40 /' \
    -e 's/^csv summary brief plots html tables /csv summary brief tables /' "$examples/grid/quintrel.cnl" >"$work/grid/quintrel.cnl"
grep -q '^runs=640 ' "$work/grid/quintrel.cnl" && grep -q 'tables' "$work/grid/quintrel.cnl" ||
  { echo "FAIL: the grid example's control file is not as this check expects"; exit 1; }
# 20 conditions of 40 runs: n 50 … 1000 by magnitude 0.5, 0.9, 0.97, then
# white noise at the same sizes.
{
  printf 'runs=800 *\nthreshold=0.05 *\nseed=20070216 *\ncsv summary brief tables *\n#\n'
  printf 'size=50,100,200,500,1000 *\nmodel=gaussian *\nAR lag=2 *\ntype=none *\nfit=AR(6) *\n'
  printf 'magnitude=0.5,0.9,0.97 *\nfrequency=0.1 *\nstd dev=1.0 *\nrepeat=40 *\n#\n'
  printf 'size=50,100,200,500,1000 *\nmodel=gaussian *\nAR lag=0 *\ntype=none *\nfit=AR(6) *\n'
  printf 'magnitude=0.9 *\nfrequency=0.1 *\nstd dev=1.0 *\nrepeat=40 *\n#\n'
} >"$work/grid20/quintrel.cnl"
# The methods example with 20 runs per condition and the word tables.
sed -e 's/^runs=15000 /runs=300   /' -e 's/^repeat=1000 /repeat=20   /' \
    -e 's/^brief summary        \*/brief summary tables */' "$examples/methods/quintrel.cnl" >"$work/methods/quintrel.cnl"
grep -q '^runs=300 ' "$work/methods/quintrel.cnl" && grep -q '^brief summary tables' "$work/methods/quintrel.cnl" ||
  { echo "FAIL: the methods example's control file is not as this check expects"; exit 1; }

status=0
count=0
for job in grid grid20 methods; do
  dir=$work/$job
  (cd "$dir" && "$quintrel" </dev/null >stdout 2>stderr) || { echo "FAIL: the $job job exited $?"; cat "$dir/stderr"; exit 1; }
  for tex in "$dir"/Tables/*.tex; do
    name=$(basename "$tex" .tex)
    printf '\\documentclass{article}\n\\usepackage{booktabs}\n\\begin{document}\n\\input{%s}\n\\end{document}\n' \
      "$tex" >"$dir/doc_$name.tex"
    if ! (cd "$dir" && pdflatex -interaction=nonstopmode -halt-on-error "doc_$name.tex" >"doc_$name.out" 2>&1); then
      echo "FAIL: $job: Tables/$name.tex does not compile:"
      grep -A3 '^!' "$dir/doc_$name.out" | head -8
      status=1
    fi
    [ -s "$dir/doc_$name.pdf" ] || { echo "FAIL: $job: Tables/$name.tex made no PDF"; status=1; }
    [ "$job" = methods ] || ! grep -q '^Overfull \\hbox' "$dir/doc_$name.log" ||
      { echo "FAIL: $job: Tables/$name.tex is wider than the text: $(grep -m1 '^Overfull' "$dir/doc_$name.log")"; status=1; }
    count=$((count + 1))
  done
  [ -n "$(ls "$dir"/Tables/*.tex 2>/dev/null)" ] || { echo "FAIL: $job: no table written"; exit 1; }
  printf '%s: ' "$job"
  python3 "$here/tables_check.py" "$dir" || status=1
done
[ $status -eq 0 ] && echo "Tables: $count LaTeX tables compile with $(pdflatex --version | head -1), the grids' fit the text width, every cell matches Summary.csv"
exit $status
