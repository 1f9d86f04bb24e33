#!/bin/sh
# Runs a set of tests many times side by side on a loaded machine, to find
# races that one run hides: each run is one qk_tests process with the given
# filter; every run must pass. The output of each failed run is kept.
#
#   tools/stress.sh [-n RUNS] [-j PARALLEL] [-c HOGS] [-b BUILD] FILTER
#
# RUNS runs (200) of `BUILD/qk_tests --gtest_filter=FILTER`, PARALLEL at a
# time (12), while HOGS busy loops (the number of cores) load every core.
# Examples (the figures of the window's close paths and the terminal loop):
#   tools/stress.sh 'WindowLoop.Closing*:WindowLoop.OneWindowForEveryPass:WindowLoop.AnErrorEndKeepsItsMessage'
#   tools/stress.sh 'LoopSignals.*:TtyLoop.*'
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
runs=200 par=12 hogs=$(nproc) build="$here/build"
while getopts n:j:c:b:h opt; do
  case $opt in
    n) runs=$OPTARG ;;
    j) par=$OPTARG ;;
    c) hogs=$OPTARG ;;
    b) build=$OPTARG ;;
    h) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "usage: tools/stress.sh [-n RUNS] [-j PARALLEL] [-c HOGS] [-b BUILD] FILTER" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# = 1 ] || { echo "usage: tools/stress.sh [-n RUNS] [-j PARALLEL] [-c HOGS] [-b BUILD] FILTER" >&2; exit 2; }
filter=$1
tests="$build/qk_tests"
[ -x "$tests" ] || { echo "tools/stress.sh: no $tests (build first)" >&2; exit 2; }
out=$(mktemp -d "${TMPDIR:-/tmp}/qk-stress.XXXXXX")

hogPids=""
stopHogs() {
  for p in $hogPids; do kill "$p" 2>/dev/null || true; done
}
trap stopHogs EXIT
trap 'stopHogs; echo "tools/stress.sh: interrupted" >&2; exit 130' INT TERM
i=0
while [ "$i" -lt "$hogs" ]; do
  sh -c 'while :; do :; done' &
  hogPids="$hogPids $!"
  i=$((i + 1))
done

# One run: its log kept only when it failed.
export tests filter out
seq 1 "$runs" | xargs -P "$par" -I{} sh -c '
  if "$tests" --gtest_filter="$filter" >"$out/run{}.log" 2>&1; then rm -f "$out/run{}.log"; fi' || true
stopHogs
hogPids=""

failed=$(find "$out" -name 'run*.log' | wc -l)
echo "$runs runs of $filter, $par at a time, $hogs CPU hogs: $failed failed"
if [ "$failed" != 0 ]; then
  echo "logs of the failed runs: $out"
  grep -h -E '^\[  FAILED  \] [A-Za-z_]+\.[A-Za-z_0-9/]+ \(' "$out"/run*.log | sed 's/ (.*//' | sort | uniq -c
  exit 1
fi
rmdir "$out"
