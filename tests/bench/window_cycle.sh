#!/bin/sh
# RETURN on the item whose body is `true` (item 1 of the benchmark library)
# back to the complete menu, with the window display: qk --window on an X
# server of its own (Xvfb), RETURN typed with xdotool. Each cycle's time runs
# from the window handing the key to the pass to the next pass's first
# frame in the window, as the loop's window records them (QK_WINDOW_TRACE),
# so neither xdotool's start nor the screenshot tools count. Prints one time
# in milliseconds a line.
#
# usage: window_cycle.sh BUILD CYCLES   (QKDRIVE_A, QKLIB, QKTMP set)
set -e
build=$1
cycles=$2
tmp=$(mktemp -d)
xpid=""
qpid=""
cleanup() {
  [ -n "$qpid" ] && kill "$qpid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# Polls until the command succeeds, for at most 10 s.
until_ok() {
  n=0
  while ! "$@"; do
    n=$((n + 1))
    [ $n -gt 500 ] && { echo "window_cycle: timed out waiting for: $*" >&2; return 1; }
    sleep 0.02
  done
}

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
xpid=$!
until_ok grep -q . "$tmp/display"
DISPLAY=:$(cat "$tmp/display")
export DISPLAY
mkdir -p "$tmp/state"
XDG_STATE_HOME="$tmp/state" QKSCALE=1 QK_WINDOW_TRACE="$tmp/trace" "$build/qk" --window </dev/null >/dev/null 2>"$tmp/err" &
qpid=$!
until_ok grep -q "^frame 1 " "$tmp/trace" 2>/dev/null || { cat "$tmp/err" >&2; exit 1; }
sleep 0.5
i=0
while [ $i -lt "$cycles" ]; do
  next=$((i + 2))
  xdotool key Return
  until_ok grep -q "^frame $next " "$tmp/trace"
  # The menu settles (its idle state) before the next RETURN.
  sleep 0.2
  i=$((i + 1))
done
xdotool key Escape
wait "$qpid" || true
qpid=""
# The last key a pass took, to the first frame of the pass after it.
awk '$1 == "key" { key[$2] = $3 }
     $1 == "frame" && !($2 in first) { first[$2] = $3; if (($2 - 1) in key) printf "%.3f\n", ($3 - key[$2 - 1]) / 1000 }' \
  "$tmp/trace"
