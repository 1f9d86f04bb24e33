#!/bin/sh
# Builds a normal and a sanitizer (address + undefined behaviour)
# configuration and runs every test in both.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/deps.sh"
# QK_JOBS caps the build and test parallelism (default: every core).
jobs=${QK_JOBS:-$(nproc)}
for cfg in build build-asan; do
  san=OFF
  [ "$cfg" = build-asan ] && san=ON
  cmake -S "$here" -B "$here/$cfg" -DQK_SANITIZE=$san >/dev/null
  cmake --build "$here/$cfg" -j "$jobs"
done
status=0
# A short fuzzing smoke run, every target side by side (clang needed);
# QK_FUZZ_SECONDS=0 leaves it out. It runs first, so the test summary is
# the last thing printed.
fuzz=${QK_FUZZ_SECONDS:-10}
if [ "$fuzz" != 0 ] && command -v clang++ >/dev/null 2>&1; then
  echo "== fuzz smoke: ${fuzz}s"
  "$here/tools/fuzz.sh" "$fuzz" || status=1
fi
for cfg in build build-asan; do
  echo "== tests: $cfg"
  # Terminal and window tests race real processes: a test that fails is run
  # once more, and fails the run only when it fails again.
  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir "$here/$cfg" -j "$jobs" --output-on-failure --repeat until-pass:2 || status=1
done
exit $status
