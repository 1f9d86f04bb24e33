#!/bin/sh
# Benchmarks: builds a release configuration (build-release/), makes the
# largest library (57,344 bytes, 248 items), and measures, side by side with
# whiptail, dialog, pick, fzy and fzf in the same run where they apply:
#   - start-up to the last byte of the first complete frame on an 80 x 25
#     pseudo-terminal, the clock read by the child just before its execve,
#     against programs with the same frame built in (the floors: static C,
#     static C++, and one without any C library), each as a ratio per
#     round; the page faults by then; the bytes of that frame, a move and a
#     page change;
#   - load + index + full draw in-process (Google Benchmark);
#   - heap allocations after the first frame (a preloaded counting shim);
#   - RETURN on an item to the menu back, through qk, against the same qk
#     with a static stand-in menu and against the shell's floor
#     (while floor; do sh -c true; done), the same in the window, and qk's
#     own cost per pass of the loop;
#   - `qk check` of the library against iconv converting the same file;
#   - ESC to the end of the pass on a terminal that answers and on one
#     that never answers;
#   - CPU and wake-ups of an idle menu with the clock running, peak memory.
# Figures are medians with quartiles over repeated runs; compare them as
# ratios within one run, as the machines are shared.
#
# Environment: BENCH_RUNS (first-frame rounds, 21), BENCH_CYCLES (RETURN
# cycles, 21), BENCH_IDLE_SECONDS (60), BENCH_PASS_ROUNDS (7) and
# BENCH_PASSES (300) for the batch processor, BENCH_QUIET_MS (30: output
# quiet this long ends a frame), BENCH_DIR (where drive A is made; the
# default is build-release/, on the disk a user's files are on).
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-release"
runs=${BENCH_RUNS:-21}
cycles=${BENCH_CYCLES:-21}
idle=${BENCH_IDLE_SECONDS:-60}
pass_rounds=${BENCH_PASS_ROUNDS:-7}
passes=${BENCH_PASSES:-300}
quiet=${BENCH_QUIET_MS:-30}

"$here/tools/deps.sh"
# What only the benchmarks need: the menus we compare with, Google Benchmark.
missing=""
for p in whiptail dialog pick fzy fzf libbenchmark-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing >/dev/null
  else
    echo "missing packages:$missing (run as root to install them)" >&2
  fi
fi

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQK_TESTS=OFF -DQK_BENCH=ON >/dev/null
cmake --build "$build" -j "${QK_JOBS:-$(nproc)}" >/dev/null
bench="$build/tests/bench"

# Drive A lives on the disk the build is on, as a user's would; the
# first-frame table also shows it on a RAM disk, since every start rewrites
# the launcher batch and what a file rewrite costs depends on the disk.
tmp=$(mktemp -d "${BENCH_DIR:-$build}/bench.XXXXXX")
shm=""
if [ -d /dev/shm ] && [ -w /dev/shm ]; then shm=$(mktemp -d /dev/shm/qk-bench.XXXXXX); fi
trap 'rm -rf "$tmp" ${shm:+"$shm"}' EXIT
mkdir -p "$tmp/A/TMP"
"$bench/qk_bench_make_library" "$tmp/A" >/dev/null
QKDRIVE_A="$tmp/A" QKLIB='A:\MENU.LB' QKTMP='A:\TMP\'
export QKDRIVE_A QKLIB QKTMP
if [ -n "$shm" ]; then
  mkdir -p "$shm/A/TMP"
  cp "$tmp/A/MENU.LB" "$shm/A/"
fi
unset QKDISPLAY QKINPUT

# Median and quartiles of the numbers on stdin.
stats() {
  sort -g | awk -v unit="$1" -v prec="${2:-1}" '
    { v[NR] = $1 }
    function q(p,  pos, lo) { pos = p * (NR - 1) + 1; lo = int(pos); return v[lo] + (v[lo + (lo < NR)] - v[lo]) * (pos - lo) }
    END { if (NR == 0) { print "n/a"; exit }
          printf "%.*f %s (%.*f–%.*f)\n", prec, q(0.5), unit, prec, q(0.25), prec, q(0.75) }'
}

log="$tmp/log"
pty="$bench/qk_bench_pty"
common="--qk-exe $build/qk_exe --qk $build/qk --items $tmp/A/items.txt --quiet-ms $quiet"
common="$common --floor-c $bench/qk_bench_floor_c --floor-cpp $bench/qk_bench_floor_cpp --frame-file $tmp/frame"

# The floors of the first frame with that frame built in: they read no
# file before writing it, as the menu reads its library.
# shellcheck disable=SC2086
"$pty" capture $common
cc=${CC:-cc}
cxx=${CXX:-c++}
frame_def="-DQK_BENCH_FRAME_FILE=\"$tmp/frame\""
floors="--frame-file $tmp/frame"
if "$cc" -O2 -static "$frame_def" -I "$here/tests/bench" "$here/tests/bench/floor.c" -o "$tmp/floor_c" &&
   "$cxx" -O2 -static -std=c++20 "$frame_def" -I "$here/tests/bench" "$here/tests/bench/floor_cpp.cpp" -o "$tmp/floor_cpp"; then
  floors="$floors --floor-c $tmp/floor_c --floor-cpp $tmp/floor_cpp"
else
  echo "the floors with the frame built in did not build; the ones that read it from a file stand in" >&2
  floors="$floors --floor-c $bench/qk_bench_floor_c --floor-cpp $bench/qk_bench_floor_cpp"
fi
if [ "$(uname -m)" = x86_64 ] && "$cc" -O2 -static -nostdlib -fno-stack-protector "$frame_def" -I "$here/tests/bench" \
     "$here/tests/bench/floor_nolibc.c" -o "$tmp/floor_nolibc"; then
  floors="$floors --floor-nolibc $tmp/floor_nolibc"
fi
frames="--qk-exe $build/qk_exe --qk $build/qk --items $tmp/A/items.txt --quiet-ms $quiet $floors"

echo "== first frame, bytes ($runs rounds; qk_exe, whiptail, dialog, pick and the floors in turn)"
if [ -n "$shm" ]; then
  # shellcheck disable=SC2086
  "$pty" frames $frames --runs "$runs" --variant "qk_exe, shared C++ runtime=$build/qk_exe_shared_runtime" \
    --variant "qk_exe, shared C library (qk_exe_window)=$build/qk_exe_window" \
    --variant "qk_exe, drive A on a RAM disk=$build/qk_exe" --variant-env "qk_exe, drive A on a RAM disk=QKDRIVE_A=$shm/A" |
    tee -a "$log"
else
  # shellcheck disable=SC2086
  "$pty" frames $frames --runs "$runs" --variant "qk_exe, shared C++ runtime=$build/qk_exe_shared_runtime" \
    --variant "qk_exe, shared C library (qk_exe_window)=$build/qk_exe_window" |
    tee -a "$log"
fi

echo
echo "== load + index + full draw, in-process"
"$bench/qk_bench_draw" --benchmark_repetitions=15 --benchmark_min_time=0.2 --benchmark_format=csv \
  2>/dev/null > "$tmp/draw.csv"
# CPU time, which other processes on the machine disturb less than the
# wall-clock time beside it.
for b in BM_LoadIndexDraw BM_LoadIndex BM_Draw; do
  col() {
    awk -F, -v b="\"$b\"" -v c="$1" '$1 == b { print $c / ($5 == "\"ms\"" ? 0.001 : $5 == "\"ns\"" ? 1000 : 1) }' \
      "$tmp/draw.csv" | stats "µs" 1
  }
  cpu=$(col 4)
  wall=$(col 3)
  echo "$b: CPU $cpu, wall $wall"
  [ "$b" = BM_LoadIndexDraw ] && echo "RESULT draw_us $cpu CPU (wall $wall)" >> "$log"
done

echo
echo "== heap allocations after the first frame"
# shellcheck disable=SC2086
"$pty" alloc $common --shim "$bench/qk_alloc_shim.so" --counter "$tmp/counter" | tee -a "$log"

echo
echo "== RETURN to the menu back, through qk ($cycles cycles)"
rm -f "$tmp/A/TMP/"*
# shellcheck disable=SC2086
"$pty" cycle $common --cycles "$cycles" | tee -a "$log"

echo
echo "== RETURN to the menu back, window display ($cycles cycles)"
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  r=$("$here/tests/bench/window_cycle.sh" "$build" "$cycles" | stats ms 2)
  echo "qk --window: $r"
  echo "RESULT window_cycle_ms $r" >> "$log"
fi

echo
echo "== the batch processor's own cost per pass ($pass_rounds x $passes passes)"
i=0
: > "$tmp/pass"
while [ $i -lt "$pass_rounds" ]; do
  "$here/tests/bench/bench_pass.sh" "$build" "$passes" | sed -n 's/.*qk adds \(-\{0,1\}[0-9.]*\) ms.*/\1/p' >> "$tmp/pass"
  i=$((i + 1))
done
r=$(stats ms 3 < "$tmp/pass")
echo "qk adds $r a pass"
echo "RESULT pass_overhead_ms $r" >> "$log"

echo
echo "== qk check of the library against iconv of the same file ($runs rounds in turn)"
# shellcheck disable=SC2086
"$pty" check $common --runs "$runs" | tee -a "$log"

echo
echo "== ESC to the end of the pass ($runs rounds, the two terminals in turn)"
# shellcheck disable=SC2086
"$pty" passend $common --runs "$runs" | tee -a "$log"

echo
echo "== idle for $idle s, all at once"
# shellcheck disable=SC2086
"$pty" idle $common --idle-seconds "$idle" | tee -a "$log"

# qk list and qk run --dry-run of the 248-item library against qk check on
# it: each timed over a burst of runs, the three in turn every round, and
# compared as ratios per round.
echo
echo "== qk list and qk run --dry-run against qk check ($runs rounds of 10 runs each)"
burst() { # TOOL...: microseconds a run, over ten runs
  s=$(date +%s%N)
  for _ in 1 2 3 4 5 6 7 8 9 10; do "$build/qk" "$@" >/dev/null 2>&1 || true; done
  e=$(date +%s%N)
  echo $(((e - s) / 10000))
}
: > "$tmp/tools"
i=0
while [ $i -lt "$runs" ]; do
  c=$(burst check)
  l=$(burst list)
  d=$(burst run --dry-run 1:1)
  echo "$c $l $d" >> "$tmp/tools"
  i=$((i + 1))
done
r_check=$(awk '{ print $1 / 1000 }' "$tmp/tools" | stats ms 2)
r_list=$(awk '{ print $2 / $1 }' "$tmp/tools" | stats "" 2)
r_dry=$(awk '{ print $3 / $1 }' "$tmp/tools" | stats "" 2)
echo "qk check $r_check; qk list / qk check $r_list; qk run --dry-run / qk check $r_dry"
{
  echo "RESULT tools_check_ms $r_check"
  echo "RESULT tools_list_ratio $r_list"
  echo "RESULT tools_dry_run_ratio $r_dry"
} >> "$log"

result() { sed -n "s/^RESULT $1 //p" "$log" | head -n 1; }
cat <<TABLE

## Results ($(date +%Y-%m-%d), $(nproc) cores; tools/bench.sh, BENCH_RUNS=$runs BENCH_IDLE_SECONDS=$idle)

| measure | target | result (median, quartiles) |
|---|---|---|
| first frame, 248 items, 80 x 25 pty: qk_exe | | $(result frame_ms) |
| … whiptail --menu, same items, same run | | $(result whiptail_ms) |
| … dialog --menu, same run | | $(result dialog_ms) |
| … pick -X, same titles, same run | | $(result pick_ms) |
| … fzy -l 24, same titles, same run | | $(result fzy_ms) |
| … fzf, same titles, same run | | $(result fzf_ms) |
| … a static C program writing the same frame (floor) | | $(result floor_c_ms) |
| … a static C++ program writing it | | $(result floor_cpp_ms) |
| … a program without a C library writing it | | $(result floor_nolibc_ms) |
| … ratio qk_exe / whiptail (per round) | ≤ 0.333 | $(result frame_ratio_whiptail) |
| … ratio dialog / whiptail (per round) | | $(result dialog_ratio_whiptail) |
| … ratio pick -X / whiptail (per round) | | $(result pick_ratio_whiptail) |
| … ratio static C floor / whiptail (per round) | | $(result floor_c_ratio_whiptail) |
| … ratio static C++ floor / whiptail (per round) | | $(result floor_cpp_ratio_whiptail) |
| … ratio qk_exe / pick -X | ≤ 0.95 | $(result frame_ratio_pick) |
| … ratio qk_exe / fzy | | $(result frame_ratio_fzy) |
| … ratio qk_exe / static C floor | | $(result frame_ratio_floor_c) |
| … ratio qk_exe / static C++ floor | ≤ 1.4 | $(result frame_ratio_floor_cpp) |
| … the same, CPU of a pass (start to ESC) | | $(result cpu_ratio_whiptail) |
$(sed -n 's/^RESULT variant //p' "$log")
| page faults to the first frame: qk_exe | | $(result frame_faults) |
| … whiptail / pick -X / static C++ floor | | $(result whiptail_faults) / $(result pick_faults) / $(result floor_cpp_faults) |
| load + index + full draw, in-process | < 200 µs | $(result draw_us) |
| bytes: first frame | ≤ 24 KB | $(result frame_bytes) |
| bytes: selection move (↓) | ≤ 400 B | $(result move_bytes) |
| bytes: page change (→) | ≤ 8 KB | $(result page_bytes) |
| idle CPU, clock running, ${idle} s | < 0.02 % of a core | $(result idle_cpu_pct) % |
| idle wake-ups, clock running | ≤ 1.05 a second | $(result idle_wakeups) /s |
| peak resident memory (VmHWM) | < 1.6 MB | $(result peak_rss_kb) KB (whiptail $(result whiptail_peak_rss_kb) KB) |
| ESC to the end of the pass, terminal answers | | $(result passend_ms) |
| … terminal never answers | a few ms | $(result passend_silent_ms) |
| qk's own cost per pass of the loop | < 5 ms | $(result pass_overhead_ms) |
| RETURN to the menu back, through qk | | $(result cycle_ms) |
| … the same qk with a static stand-in menu (floor) | | $(result cycle_floor_ms) |
| … ratio to the floor | | $(result cycle_ratio_floor) |
| … the shell's floor: while floor; do sh -c true; done | | $(result cycle_shell_ms) |
| … ratio to the shell's floor | ≤ 1.5 | $(result cycle_ratio_shell) |
| … the same in the window (qk --window, Xvfb) | | $(result window_cycle_ms) |
| heap allocations after the first frame | 0 | $(result loop_allocations) |
| qk check of the library | | $(result check_ms) |
| … iconv -f CP932 -t UTF-8 of the same file | | $(result iconv_ms) |
| … ratio | ≤ 2 | $(result check_ratio_iconv) |
| qk check, 248 items | | $(result tools_check_ms) |
| … ratio qk list / qk check (per round) | ≤ 2 | $(result tools_list_ratio) |
| … ratio qk run --dry-run / qk check (per round) | ≤ 2 | $(result tools_dry_run_ratio) |
TABLE
