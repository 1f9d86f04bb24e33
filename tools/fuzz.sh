#!/bin/sh
# Builds the libFuzzer targets (clang, address + undefined behaviour) in
# build-fuzz/ and runs each for SECONDS (default 600), seeded from the
# example libraries, the malformed-library corpus and the kept regression
# inputs; prints each target's exec count. A finding stops with its input
# saved under build-fuzz/findings/TARGET/ and exit status 1.
#   tools/fuzz.sh [SECONDS] [TARGET...]     (targets: library screen exec
#   pass console script tty batch)
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-600}
[ $# -gt 0 ] && shift
"$here/tools/deps.sh"
out="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$out" -DQK_FUZZ=ON -DQK_SANITIZE=ON -DQK_TESTS=OFF >/dev/null
cmake --build "$out" -j "$(nproc)" >/dev/null
targets=$*
if [ -z "$targets" ]; then
  for t in library screen exec pass console script tty batch; do
    [ -x "$out/tests/fuzz/fuzz_$t" ] && targets="$targets $t"
  done
fi
seeds="$out/seeds"
rm -rf "$seeds" "$out/tmp"
mkdir -p "$seeds/lib" "$out/tmp"
"$out/tests/fuzz/qk_corpus_dump" "$seeds/lib" >/dev/null
for f in "$here"/examples/*.LB "$here"/examples/PAGES/*.LB; do
  [ -f "$f" ] && cp "$f" "$seeds/lib/"
done
status=0
export TMPDIR="$out/tmp"
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1
for t in $targets; do
  work="$out/corpus/$t"
  find="$out/findings/$t"
  mkdir -p "$work" "$find"
  set -- "$work"
  case $t in
    library|screen|exec|pass) set -- "$@" "$seeds/lib" ;;
  esac
  [ -d "$here/tests/fuzz/regressions/$t" ] && set -- "$@" "$here/tests/fuzz/regressions/$t"
  log="$out/$t.log"
  if "$out/tests/fuzz/fuzz_$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
      -artifact_prefix="$find/" -print_final_stats=1 "$@" >"$log" 2>&1; then
    result=ok
  else
    result="FINDING (see $log and $find/)"
    status=1
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  echo "fuzz_$t: ${secs}s, ${execs:-?} execs, $result"
  rm -rf "$out/tmp"/*
done
exit $status
