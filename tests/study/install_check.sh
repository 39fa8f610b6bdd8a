#!/usr/bin/env bash
# `cmake --install` puts the tool, its Slurm script and its manual page
# under a prefix: both programs run from there, the script finds the tool
# beside it, and `man quintrel` shows the page, which names every option,
# file and exit status that `quintrel --help` names.
#
#   install_check.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
[ -x "$prefix/bin/quintrel" ] || fail "no bin/quintrel under the prefix"
[ -x "$prefix/bin/quintrel-slurm" ] || fail "no bin/quintrel-slurm under the prefix"
version=$("$prefix/bin/quintrel" --version) || fail "the installed quintrel --version failed"
[ "$version" = "quintrel version 2-16-2007" ] || fail "the installed quintrel --version printed: $version"
"$prefix/bin/quintrel-slurm" --help | grep -q -- '--parts M' ||
  fail "the installed quintrel-slurm --help does not list its options"

# Without --quintrel the script submits the tool installed beside it.
mkdir "$prefix/job"
printf 'runs=1 *\nthreshold=0.05 *\nseed=1 *\n#\n' >"$prefix/job/quintrel.cnl"
plan=$(PATH=/usr/bin:/bin "$prefix/bin/quintrel-slurm" --dry-run --parts 3 "$prefix/job") ||
  fail "quintrel-slurm --dry-run failed"
grep -q -- "--array=1-3 .* $prefix/bin/quintrel 3 $prefix/job 1\$" <<<"$plan" ||
  fail "quintrel-slurm would not submit the installed tool: $plan"

# The manual page, as `man quintrel` shows it with the prefix's pages on the
# search path, without a warning of the formatter.
command -v man >/dev/null || fail "man is not installed (scripts/deps.sh installs man-db)"
[ -f "$prefix/share/man/man1/quintrel.1" ] || fail "no share/man/man1/quintrel.1 under the prefix"
page=$(MANPATH="$prefix/share/man" MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings quintrel 2>"$prefix/man.err") ||
  fail "man quintrel failed: $(cat "$prefix/man.err")"
[ ! -s "$prefix/man.err" ] || fail "man quintrel warns: $(cat "$prefix/man.err")"
# Without MANPATH, man finds the page beside the bin/ on PATH, as it does for
# a prefix such as ~/.local.
found=$(env -u MANPATH PATH="$prefix/bin:/usr/bin:/bin" man -w quintrel 2>&1) ||
  fail "man -w quintrel, with the prefix's bin/ on PATH, failed: $found"
[ "$found" = "$prefix/share/man/man1/quintrel.1" ] || fail "man -w quintrel found $found"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "THE CONTROL FILE" FILES ENVIRONMENT "EXIT STATUS" "SEE ALSO"; do
  grep -qx "$section" <<<"$page" || fail "man quintrel has no section $section"
done
# The text of one section of the page: from its heading to the next.
section() { awk -v s="$1" '/^[A-Z]/ { on = ($0 == s); next } on' <<<"$page"; }
help=$("$prefix/bin/quintrel" --help)
grep -q 'man quintrel' <<<"$help" || fail "--help does not name the manual page"
# Every option of --help (the lines "  -j, --jobs N", "  --check", ...) is
# one of the page's options, and the page has no other.
help_options=$(grep -oE '^  (-j, )?--[a-z]+' <<<"$help" | sed 's/^ *//' | sort)
page_options=$(section OPTIONS | grep -oE '^       (-j, )?--[a-z]+' | sed 's/^ *//' | sort)
[ -n "$help_options" ] || fail "no option found in --help"
[ "$help_options" = "$page_options" ] ||
  fail "the options of --help and of the manual page differ: $(diff <(echo "$help_options") <(echo "$page_options") | tr '\n' ' ')"
# Every file that --help says the job reads or writes is one of the page's
# files.
files=$(awk '/^(Reads|Writes)/ { on = 1; next } /^[^ ]/ { on = 0 } on && /^  [^ ]/ { print $1 }' <<<"$help")
[ "$(wc -l <<<"$files")" -ge 10 ] || fail "--help names only these files: $files"
for f in $files; do
  section FILES | grep -qE "^       ${f//./[.]}( |\$)" || fail "the manual page's FILES lack $f, which --help names"
done
# The environment variable and every exit status of --help.
section ENVIRONMENT | grep -q QUINTREL_CPU || fail "the manual page's ENVIRONMENT lacks QUINTREL_CPU"
for status in 0 1 2 "128 + the signal"; do
  grep -q "$status after" <<<"$help" || fail "--help does not give the exit status $status"
  section "EXIT STATUS" | awk -v s="       $status" 'index($0, s) == 1 && (length($0) == length(s) ||
    substr($0, length(s) + 1, 1) == " ") { found = 1 } END { exit !found }' || fail "the manual page's EXIT STATUS lacks $status"
done
# The program's own lines that the page quotes: the version, and the line
# of --check for the bundled grid study.
grep -qF "($version)" <<<"$page" || fail "the manual page does not quote the version: $version"
checked=$("$prefix/bin/quintrel" --check "$(dirname "$0")/../../examples/grid") || fail "--check of examples/grid failed"
grep -qF "(${checked# })" <<<"$(tr -s ' \n' ' ' <<<"$page")" ||
  fail "the manual page does not quote the line of --check: $checked"
echo "installed: bin/quintrel, bin/quintrel-slurm, share/man/man1/quintrel.1"
