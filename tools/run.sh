#!/bin/sh
# Builds the programs and runs the menu loop (qk) on the bundled example
# library, in a copy under build/demo/ that keeps your changes between runs
# (remove build/demo to start again from examples/).
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/deps.sh"
cmake -S "$here" -B "$here/build" >/dev/null
cmake --build "$here/build" -j "$(nproc)" >/dev/null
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
