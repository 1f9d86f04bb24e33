#!/bin/sh
# Builds the programs and runs the menu on the bundled example library.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/deps.sh"
cmake -S "$here" -B "$here/build" >/dev/null
cmake --build "$here/build" -j "$(nproc)" >/dev/null
exec "$here/build/qk_exe" "$@"
