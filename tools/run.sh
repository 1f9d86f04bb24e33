#!/bin/sh
# Installs what running needs, builds the programs (with the build's
# progress shown) and runs the menu loop (qk) on the bundled example
# library, in a copy under build/demo/ that keeps your changes between runs
# (remove build/demo to start again from examples/, or examples/en/ when
# the locale is not Japanese).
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
# The language as the programs choose it: the first entry of LANGUAGE that
# names a shipped one, else the first of LC_ALL, LC_MESSAGES, LANG that is
# set; "ja..." is Japanese, anything else English.
language() {
  old_ifs=$IFS; IFS=:
  for l in ${LANGUAGE:-}; do
    case $l in ja|ja[_.@]*) IFS=$old_ifs; echo ja; return ;; en|en[_.@]*) IFS=$old_ifs; echo en; return ;; esac
  done
  IFS=$old_ifs
  [ -n "${LANGUAGE:-}" ] && { echo en; return; }
  for l in "${LC_ALL:-}" "${LC_MESSAGES:-}" "${LANG:-}"; do
    [ -n "$l" ] || continue
    case $l in ja|ja[_.@]*) echo ja ;; *) echo en ;; esac
    return
  done
  echo en
}
if [ ! -f "$demo/MENU.LB" ]; then
  examples=$here/examples
  [ "$(language)" = ja ] || examples=$here/examples/en
  mkdir -p "$demo/TMP"
  cp "$examples/MENU.LB" "$demo/"
  # Page files live beside the library: SHIFT+"?" on page 3 loads NET.LB.
  cp "$examples/PAGES/"*.LB "$demo/"
fi
QKDRIVE_A="$demo" QKLIB='A:\MENU.LB' QKTMP='A:\TMP\'
export QKDRIVE_A QKLIB QKTMP
exec "$here/build/qk" "$@"
