#!/usr/bin/env bash
# Report.html in a real browser: runs a study (a grid of two sample sizes
# by two root magnitudes), a study of 20 conditions (5 sample sizes by 3
# root magnitudes and a white-noise baseline at the 5 sizes) and a one-run
# job with the word html, checks that every plot is a well-formed SVG file,
# then loads each page in headless chromium (inspect.mjs: loads without
# errors, every plot drawn with a nonzero size, fits a phone's width,
# screenshots not blank; the 20-condition page at most 8,000 px tall at
# 1280 px with its details closed, its plots' text at least 9 px at 375 px).
# Installs chromium and gnuplot-nox with apt-get where it runs as root (or
# has a sudo without password) and they are missing; exits 77 (skipped) with a one-line reason only where
# chromium cannot be had. The screenshots stay in $QUINTREL_SHOTS when set.
# Usage: browser_check.sh QUINTREL_BINARY
set -euo pipefail
quintrel=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
examples=$here/../../examples

# Installs the Debian packages given when their command is missing, as
# root or through a sudo that asks no password.
install() {
  local cmd=$1; shift
  command -v "$cmd" >/dev/null && return 0
  local root=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo -n true 2>/dev/null || return 1
    root=(sudo -n)
  fi
  local apt=("${root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
  "${apt[@]}" install -y -qq "$@" </dev/null >/dev/null 2>&1 ||
    { "${apt[@]}" update -qq </dev/null >/dev/null 2>&1 && "${apt[@]}" install -y -qq "$@" </dev/null >/dev/null 2>&1; } ||
    return 1
  command -v "$cmd" >/dev/null
}
install chromium chromium || { echo "SKIP: chromium cannot be installed here (no root or sudo, or apt-get failed)"; exit 77; }
install gnuplot gnuplot-nox || { echo "FAIL: gnuplot-nox cannot be installed: no plot can be drawn"; exit 1; }
install node nodejs || { echo "FAIL: nodejs cannot be installed: the page cannot be inspected"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shots=${QUINTREL_SHOTS:-$work}
mkdir -p "$work/study" "$work/grid20" "$work/one" "$shots"

# The study: 4 conditions of 40 runs, n 100 or 200 by magnitude 0.5 or 0.9.
{
  printf 'runs=160 *\nthreshold=0.05 *\nseed=20070216 *\nsummary html *\n#\n'
  for m in 0.5 0.9; do
    for n in 100 200; do
      printf 'size=%s *\nmodel=gaussian *\nAR lag=2 *\ntype=none *\nfit=AR(6) *\n' "$n"
      printf 'magnitude=%s *\nfrequency=0.1 *\nstd dev=1.0 *\nrepeat=40 *\n#\n' "$m"
    done
  done
} >"$work/study/quintrel.cnl"
# 20 conditions of 40 runs: n 50 … 1000 by magnitude 0.5, 0.9, 0.97, then
# white noise at the same sizes.
{
  printf 'runs=800 *\nthreshold=0.05 *\nseed=20070216 *\nsummary html tables *\n#\n'
  printf 'size=50,100,200,500,1000 *\nmodel=gaussian *\nAR lag=2 *\ntype=none *\nfit=AR(6) *\n'
  printf 'magnitude=0.5,0.9,0.97 *\nfrequency=0.1 *\nstd dev=1.0 *\nrepeat=40 *\n#\n'
  printf 'size=50,100,200,500,1000 *\nmodel=gaussian *\nAR lag=0 *\ntype=none *\nfit=AR(6) *\n'
  printf 'magnitude=0.9 *\nfrequency=0.1 *\nstd dev=1.0 *\nrepeat=40 *\n#\n'
} >"$work/grid20/quintrel.cnl"
# The one-run example with forecasts and the page.
sed 's/^list=data /list=data html/' "$examples/ar2/quintrel.cnl" >"$work/one/quintrel.cnl"

status=0
for job in study grid20 one; do
  (cd "$work/$job" && "$quintrel" </dev/null >stdout 2>stderr) || { echo "FAIL: $job job exited $?"; status=1; }
  [ "$(cat "$work/$job/stderr")" = "$(printf 'Program Completed\nPress Enter to Continue.')" ] ||
    { echo "FAIL: $job job's standard error:"; cat "$work/$job/stderr"; status=1; }
  count=$(ls "$work/$job/Plots/"*.gp | wc -l)
  drawn=$(ls "$work/$job/Plots/"*.svg 2>/dev/null | wc -l)
  [ "$count" -eq "$drawn" ] || { echo "FAIL: $job: $drawn of $count plots drawn"; status=1; }
  if command -v python3 >/dev/null; then
    python3 - "$work/$job/Plots" <<'PY' || status=1
import sys, pathlib, xml.etree.ElementTree as ET
bad = 0
for f in sorted(pathlib.Path(sys.argv[1]).glob("*.svg")):
    try:
        root = ET.parse(f).getroot()
        assert root.tag == "{http://www.w3.org/2000/svg}svg", root.tag
        assert float(root.get("width")) > 0 and float(root.get("height")) > 0
    except Exception as e:
        print(f"FAIL: {f.name} is not a valid SVG document: {e}")
        bad = 1
sys.exit(bad)
PY
  fi
  limits=()
  [ "$job" = grid20 ] && limits=(8000)
  node "$here/inspect.mjs" "$(command -v chromium)" "$work/$job/Report.html" "$count" "$shots/$job" "${limits[@]}" || status=1
done
[ $status -eq 0 ] && echo "Report.html: the three pages pass in chromium $(chromium --version 2>/dev/null | awk '{print $2}')"
exit $status
