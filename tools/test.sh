#!/bin/sh
# Builds a normal and a sanitizer (address + undefined behaviour)
# configuration and runs every test in both.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/deps.sh"
jobs=$(nproc)
for cfg in build build-asan; do
  san=OFF
  [ "$cfg" = build-asan ] && san=ON
  cmake -S "$here" -B "$here/$cfg" -DQK_SANITIZE=$san >/dev/null
  cmake --build "$here/$cfg" -j "$jobs"
done
status=0
for cfg in build build-asan; do
  echo "== tests: $cfg"
  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir "$here/$cfg" -j "$jobs" --output-on-failure || status=1
done
exit $status
