#!/bin/sh
# Records what a scenario folder under tests/scenarios/ expects, from a run
# of this build's qk_exe as the scenario test runs it: the exit code, the
# snapshots' text and attributes, and QK$.BAT and MENU.LB of drive A. Read
# the recorded files before committing them: they become the expectation.
#   tools/record_scenario.sh tests/scenarios/NAME [BUILD_DIR]
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:?usage: tools/record_scenario.sh tests/scenarios/NAME [BUILD_DIR]}
exe=${2:-$here/build}/qk_exe
dir=$(cd "$dir" && pwd)
[ -f "$dir/menu.txt" ] && [ -f "$dir/script" ] || { echo "$dir needs menu.txt and script" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/a" "$tmp/snap"
# The library: each UTF-8 line in Shift-JIS with CR LF, then the end mark.
sed 's/$/\r/' "$dir/menu.txt" | iconv -f UTF-8 -t CP932 > "$tmp/a/MENU.LB"
printf '\032' >> "$tmp/a/MENU.LB"
# The scenario's NAME=value lines after the defaults, then the program and
# its arguments.
set --
if [ -f "$dir/env" ]; then
  while IFS= read -r v; do set -- "$@" "$v"; done < "$dir/env"
fi
set -- "$@" "$exe"
if [ -f "$dir/args" ]; then
  while IFS= read -r a; do set -- "$@" "$a"; done < "$dir/args"
fi
code=0
(cd "$tmp/a" && env -i PATH=/usr/bin:/bin LANGUAGE=ja QKDISPLAY=headless QKDRIVE_A="$tmp/a" 'QKLIB=A:\MENU.LB' 'QKTMP=A:\' \
  QKCLOCK=2026-12-20T10:00:00 QKSNAP="$tmp/snap" QKINPUT="$dir/script" "$@" </dev/null >/dev/null) || code=$?
rm -rf "$dir/expect"
mkdir -p "$dir/expect/snap" "$dir/expect/a"
echo "$code" > "$dir/expect/exit"
for f in "$tmp"/snap/*.txt "$tmp"/snap/*.attr; do [ -f "$f" ] && cp "$f" "$dir/expect/snap/"; done
for f in 'QK$.BAT' MENU.LB; do [ -f "$tmp/a/$f" ] && cp "$tmp/a/$f" "$dir/expect/a/"; done
echo "recorded $dir/expect (exit $code)"
