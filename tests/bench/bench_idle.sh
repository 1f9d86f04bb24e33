#!/bin/sh
# What an idle screen costs with QKDISPLAY=tty: qk_exe runs in a tmux pane
# of its own on the example library (or, while the menu is not there, on
# whatever its first screen is) and is left alone for SECONDS; prints the
# CPU share it took, its wake-ups per second and the bytes it wrote after
# the first frame. Targets: under 1 % CPU, no bytes while nothing changes
# but the clock.
# usage: tests/bench/bench_idle.sh [BUILD_DIR] [SECONDS]
set -e
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
secs=${2:-10}
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }
tmp=$(mktemp -d)
sock="$tmp/sock"
trap 'tmux -S "$sock" kill-server 2>/dev/null; rm -rf "$tmp"' EXIT
mkdir -p "$tmp/a"
cp -r "$here/examples/." "$tmp/a/"
cat > "$tmp/run.sh" <<SH
cd "$tmp"
echo \$\$ > pid
exec env QKDISPLAY=tty QKDRIVE_A="$tmp/a" 'QKLIB=A:\\MENU.LB' 'QKTMP=A:\\' TERM=xterm-256color "$build/qk_exe"
SH
tmux -S "$sock" -f /dev/null new-session -d -s b -x 80 -y 25 "sh $tmp/run.sh"
sleep 1
pid=$(cat "$tmp/pid")
tmux -S "$sock" pipe-pane -t b -o "cat > '$tmp/out'"
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
wakes() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$pid/status"; }
t0=$(ticks); w0=$(wakes)
sleep "$secs"
t1=$(ticks); w1=$(wakes)
hz=$(getconf CLK_TCK)
bytes=$(wc -c < "$tmp/out")
awk -v t="$((t1 - t0))" -v hz="$hz" -v s="$secs" -v w="$((w1 - w0))" -v b="$bytes" 'BEGIN {
  printf "cpu %.2f %%  wake-ups %.1f/s  bytes while idle %d (%.0f/s)\n", 100 * t / hz / s, w / s, b, b / s }'
