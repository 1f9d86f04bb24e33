#!/bin/sh
# Installs what running needs, builds the programs (with the build's
# progress shown) and runs the menu loop (qk) on the bundled example
# library, in a copy under build/demo/ that keeps your changes between runs
# (remove build/demo to start again from examples/).
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/deps.sh" run
# Only the programs and their modules are built; a tree that tools/test.sh
# configured keeps its settings (and its tests, which are not built here).
if [ -f "$here/build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$here/build" >/dev/null
else
  cmake -S "$here" -B "$here/build" -DQK_TESTS=OFF >/dev/null
fi
cmake --build "$here/build" -j "$(nproc)" --target qk
demo="$here/build/demo"
if [ ! -f "$demo/MENU.LB" ]; then
  mkdir -p "$demo/TMP"
  cp "$here/examples/MENU.LB" "$demo/"
  # Page files live beside the library: SHIFT+"?" on page 3 loads NET.LB.
  cp "$here/examples/PAGES/"*.LB "$demo/"
fi
QKDRIVE_A="$demo" QKLIB='A:\MENU.LB' QKTMP='A:\TMP\'
export QKDRIVE_A QKLIB QKTMP
exec "$here/build/qk" "$@"
