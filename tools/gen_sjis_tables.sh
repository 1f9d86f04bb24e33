#!/bin/sh
# Regenerates platform/sjis_table.inc and platform/unicode_table.inc from
# glibc's CP932 converter, one direction each (iconv -f CP932, iconv -t CP932).
set -e
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../platform"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -O1 -Wall -Wextra -Werror -o "$tmp/gen" "$here/gen_sjis_table.cpp"
"$tmp/gen" "$out/sjis_table.inc" "$out/unicode_table.inc"
