#!/bin/sh
# Builds the libFuzzer targets (clang, address + undefined behaviour) in
# build-fuzz/ and runs them side by side for SECONDS (default 600), seeded
# from the example libraries, the malformed-library corpus, the hand-made
# seeds (tests/fuzz/seeds/) and the inputs of earlier findings
# (tests/fuzz/regressions/); prints each target's exec count. A finding
# stops that target with its input saved under build-fuzz/findings/TARGET/;
# the exit status is then 1.
#   tools/fuzz.sh [SECONDS] [TARGET...]     (targets: every fuzz_NAME that
#   tests/fuzz/CMakeLists.txt builds, all of them by default)
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-600}
[ $# -gt 0 ] && shift
"$here/tools/deps.sh"
out="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$out" -DQK_FUZZ=ON -DQK_SANITIZE=ON -DQK_TESTS=OFF -DQK_WERROR=ON >/dev/null
cmake --build "$out" -j "${QK_JOBS:-$(nproc)}" >/dev/null
targets=$*
if [ -z "$targets" ]; then
  for f in "$out"/tests/fuzz/fuzz_*; do
    [ -x "$f" ] && targets="$targets ${f##*/fuzz_}"
  done
fi
seeds="$out/seeds"
rm -rf "$seeds" "$out/tmp"
mkdir -p "$seeds/lib" "$out/tmp"
"$out/tests/fuzz/qk_corpus_dump" "$seeds/lib" >/dev/null
for f in "$here"/examples/*.LB "$here"/examples/PAGES/*.LB; do
  [ -f "$f" ] && cp "$f" "$seeds/lib/"
done
export TMPDIR="$out/tmp"
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1
# Every target at once, one core each; the summary follows in order.
for t in $targets; do
  work="$out/corpus/$t"
  find="$out/findings/$t"
  mkdir -p "$work" "$find" "$TMPDIR/$t"
  set -- "$work"
  case $t in
    library|check|screen|exec|pass|faultpass) set -- "$@" "$seeds/lib" ;;
  esac
  for kept in regressions seeds; do
    [ -d "$here/tests/fuzz/$kept/$t" ] && set -- "$@" "$here/tests/fuzz/$kept/$t"
  done
  (
    if TMPDIR="$TMPDIR/$t" "$out/tests/fuzz/fuzz_$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=4096 \
        -max_len=65536 -artifact_prefix="$find/" -print_final_stats=1 "$@" >"$out/$t.log" 2>&1; then
      echo ok >"$out/$t.result"
    else
      echo "FINDING (see $out/$t.log and $find/)" >"$out/$t.result"
    fi
  ) &
done
wait
status=0
for t in $targets; do
  result=$(cat "$out/$t.result")
  [ "$result" = ok ] || status=1
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$t.log" | tail -1)
  echo "fuzz_$t: ${secs}s, ${execs:-?} execs, $result"
done
rm -rf "$out/tmp"
exit $status
