#!/bin/sh
# The batch processor's cost per pass of the launcher loop: qk runs N passes
# of QK.BAT -> QK$.BAT -> QK.BAT with a minimal stand-in for the menu program
# (it only writes the two batch files, as the menu does), and the same
# stand-in is then timed alone. The difference per pass is what qk adds
# between one pass ending and the next starting. Target: well under 5 ms.
# usage: tests/bench/bench_pass.sh [BUILD_DIR] [PASSES]
set -e
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
passes=${2:-1000}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/A/TMP"
cat > "$tmp/fake.c" <<'C'
#include <stdio.h>
#include <stdlib.h>
int main(void) {
  const char* a = getenv("QKDRIVE_A");
  int limit = atoi(getenv("PASSES"));
  char p[4096];
  int n = 0;
  snprintf(p, sizeof p, "%s/TMP/count", a);
  FILE* f = fopen(p, "r");
  if (f) { if (fscanf(f, "%d", &n) != 1) n = 0; fclose(f); }
  f = fopen(p, "w"); fprintf(f, "%d", ++n); fclose(f);
  snprintf(p, sizeof p, "%s/TMP/QK.BAT", a);
  f = fopen(p, "w"); fputs("ECHO OFF\r\nCLS\r\nQK_EXE %1\r\n%QKTMP%QK$ \r\n", f); fclose(f);
  snprintf(p, sizeof p, "%s/TMP/QK$.BAT", a);
  f = fopen(p, "w");
  if (n < limit) fputs("ECHO OFF\r\nCLS\r\nSET QKLIB=A:\\MENU.LB\r\n%QKTMP%QK\r\n", f);
  else fputs("CLS\r\nSET QKLIB=A:\\MENU.LB\r\n", f);
  fclose(f);
  return n < limit ? 0 : 1;
}
C
cc -O2 -o "$tmp/fake" "$tmp/fake.c"
QKDRIVE_A="$tmp/A" QKTMP='A:\TMP\' QKLIB='A:\MENU.LB' QK_EXE_OVERRIDE="$tmp/fake" PASSES=$passes
export QKDRIVE_A QKTMP QKLIB QK_EXE_OVERRIDE PASSES
now() { date +%s%N; }
t0=$(now)
"$build/qk" >/dev/null
t1=$(now)
[ "$(cat "$tmp/A/TMP/count")" = "$passes" ] || { echo "qk ran $(cat "$tmp/A/TMP/count") passes" >&2; exit 1; }
rm "$tmp/A/TMP/count"
# The stand-in alone, started the same way (posix_spawn from a small C loop).
cat > "$tmp/alone.c" <<'C'
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
extern char** environ;
int main(int argc, char** argv) {
  int n = atoi(argv[2]);
  for (int i = 0; i < n; ++i) {
    pid_t pid; int st;
    char* av[] = {argv[1], NULL};
    if (posix_spawn(&pid, argv[1], NULL, NULL, av, environ) != 0) return 1;
    waitpid(pid, &st, 0);
  }
  return 0;
}
C
cc -O2 -o "$tmp/alone" "$tmp/alone.c"
t2=$(now)
"$tmp/alone" "$tmp/fake" "$passes"
t3=$(now)
awk -v a=$((t1 - t0)) -v b=$((t3 - t2)) -v n="$passes" 'BEGIN {
  printf "qk loop: %.3f ms a pass; the program alone: %.3f ms; qk adds %.3f ms a pass\n",
         a / n / 1e6, b / n / 1e6, (a - b) / n / 1e6 }'
