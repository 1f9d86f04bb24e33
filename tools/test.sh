#!/bin/sh
# Builds four configurations and runs every test in each:
#   build/        the developers' build, warnings as errors
#   build-asan/   address + undefined-behaviour sanitizers, warnings as errors
#   build-rel/    Release, as a user builds it (warnings not errors)
#   build-deb/    Debian's dpkg-buildflags, prefix /usr (warnings not errors)
# (a warning in any of them fails the command), then makes the Debian
# package from build-deb/, checks it with lintian and,
# as root, installs it with apt-get, runs the installed qk and removes it
# again (tests/e2e/deb_check.sh).
#
# Every test runs once: a test that fails fails the command. A tool or
# library a test needs that is missing is a failure naming its package
# (QK_REQUIRE_TOOLS=1), never a skip that passes.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/deps.sh" test
# QK_JOBS caps the build and test parallelism (default: every core).
jobs=${QK_JOBS:-$(nproc)}
export QK_REQUIRE_TOOLS=1
configs="build build-asan build-rel build-deb"
cmake -S "$here" -B "$here/build" -DQK_SANITIZE=OFF -DQK_WERROR=ON -DQK_REQUIRE_TOOLS=ON >/dev/null
cmake -S "$here" -B "$here/build-asan" -DQK_SANITIZE=ON -DQK_WERROR=ON -DQK_REQUIRE_TOOLS=ON >/dev/null
cmake -S "$here" -B "$here/build-rel" -DCMAKE_BUILD_TYPE=Release -DQK_WERROR=OFF -DQK_REQUIRE_TOOLS=ON >/dev/null
(
  # As debhelper builds: the flags from the environment, no build type of
  # CMake's own, the preprocessor flags with the compiler's.
  cd "$here"
  eval "$(dpkg-buildflags --export=sh)"
  CXXFLAGS="$CXXFLAGS $CPPFLAGS" cmake -S "$here" -B "$here/build-deb" -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_INSTALL_PREFIX=/usr -DQK_WERROR=OFF -DQK_REQUIRE_TOOLS=ON >/dev/null
)
status=0
# Only build/ and build-asan/ stop at a warning; in the others, as where
# users build, a warning is shown and the test command fails at the end
# (on a clean tree, as in CI: an incremental build shows it only once).
for cfg in $configs; do
  echo "== build: $cfg"
  log="$here/$cfg/build.log"
  { cmake --build "$here/$cfg" -j "$jobs" 2>&1; echo $? >"$log.status"; } | tee "$log"
  [ "$(cat "$log.status")" = 0 ] || exit 1
  # The compiler's warnings (FILE:LINE:COLUMN). The linker's one about
  # dlopen in the static qk_exe is known and stays visible in the output.
  if grep -Eq '^[^ ]+:[0-9]+:[0-9]+: warning:' "$log"; then
    echo "== $cfg: the build warns:"
    grep -E '^[^ ]+:[0-9]+:[0-9]+: warning:' "$log"
    status=1
  fi
done
# A short fuzzing smoke run, every target side by side (clang needed);
# QK_FUZZ_SECONDS=0 leaves it out. It runs first, so the test summary is
# the last thing printed.
fuzz=${QK_FUZZ_SECONDS:-10}
if [ "$fuzz" != 0 ] && command -v clang++ >/dev/null 2>&1; then
  echo "== fuzz smoke: ${fuzz}s"
  "$here/tools/fuzz.sh" "$fuzz" || status=1
fi
echo "== package: build-deb"
"$here/tests/e2e/deb_check.sh" "$here/build-deb" || status=1
for cfg in $configs; do
  echo "== tests: $cfg"
  # Once each, no retry. LeakSanitizer runs in the sanitizer build (its
  # list of other libraries' leaks: platform/window/leak_suppressions.cpp).
  ctest --test-dir "$here/$cfg" -j "$jobs" --output-on-failure || status=1
done
exit $status
