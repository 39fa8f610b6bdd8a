#!/usr/bin/env bash
# The tables of a study (word tables) as a paper would use them: runs the
# bundled grid example (an AR(2) at 5 sample sizes by 3 root magnitudes,
# and its white-noise baseline) with fewer runs per condition and the word
# tables, compiles every Tables/*.tex in a minimal LaTeX document with
# booktabs (pdflatex, Debian's texlive-latex-base and
# texlive-latex-recommended), and checks every cell of every table against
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
# The grid example with 40 runs per condition and the word tables.
sed -e 's/^runs=16000 /runs=640   /' -e 's/^repeat=1000 /repeat=40 /' -e 's/ repeat=1000 / repeat=40 /' \
    -e 's/^csv summary brief plots html tables /csv summary brief tables /' "$examples/grid/quintrel.cnl" >"$work/quintrel.cnl"
grep -q '^runs=640 ' "$work/quintrel.cnl" && grep -q 'tables' "$work/quintrel.cnl" ||
  { echo "FAIL: the grid example's control file is not as this check expects"; exit 1; }
(cd "$work" && "$quintrel" </dev/null >stdout 2>stderr) || { echo "FAIL: the job exited $?"; cat "$work/stderr"; exit 1; }

status=0
count=0
for tex in "$work"/Tables/*.tex; do
  name=$(basename "$tex" .tex)
  printf '\\documentclass{article}\n\\usepackage{booktabs}\n\\begin{document}\n\\input{%s}\n\\end{document}\n' \
    "$tex" >"$work/doc_$name.tex"
  if ! (cd "$work" && pdflatex -interaction=nonstopmode -halt-on-error "doc_$name.tex" >"doc_$name.out" 2>&1); then
    echo "FAIL: Tables/$name.tex does not compile:"
    grep -A3 '^!' "$work/doc_$name.out" | head -8
    status=1
  fi
  [ -s "$work/doc_$name.pdf" ] || { echo "FAIL: Tables/$name.tex made no PDF"; status=1; }
  count=$((count + 1))
done
[ "$count" -gt 0 ] || { echo "FAIL: no table written"; exit 1; }
python3 "$here/tables_check.py" "$work" || status=1
[ $status -eq 0 ] && echo "Tables: $count LaTeX tables compile with $(pdflatex --version | head -1), every cell matches Summary.csv"
exit $status
