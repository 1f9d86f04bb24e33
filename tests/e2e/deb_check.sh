#!/bin/sh
# The Debian package of a build configured with prefix /usr: cpack -G DEB,
# lintian without an error and, as root, apt-get install of the .deb, the
# installed qk used from /usr/bin (installed_checks.sh, with vim finding the
# file type on its own) and the package removed again. A package of that
# name installed before is left alone and the install is not tried.
#   tests/e2e/deb_check.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
installed() { dpkg-query -W -f='${Status}' qk 2>/dev/null | grep -q "install ok installed"; }

rm -f "$build"/qk_*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || fail "cpack: $(cat "$build/cpack.log")"
deb=$(ls "$build"/qk_*.deb)
echo "$(basename "$deb"): Depends: $(dpkg-deb -f "$deb" Depends); Recommends: $(dpkg-deb -f "$deb" Recommends)"
dpkg-deb -c "$deb" >"$build/deb-contents"
for f in ./usr/share/bash-completion/completions/qk ./usr/share/zsh/vendor-completions/_qk \
  ./usr/share/fish/vendor_completions.d/qk.fish; do
  grep -q " $f\$" "$build/deb-contents" || fail "the package does not hold $f"
done
if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error "$deb" || fail "lintian reports an error"
else
  echo "lintian is not installed: the package is not checked"
fi
if [ "$(id -u)" != 0 ]; then
  echo "not root: the package is not installed"
  exit 0
fi
# One package check at a time on this machine.
exec 9>/run/lock/qk-deb-check.lock
flock 9
if installed; then
  echo "a qk package is installed already: the install is not tried"
  exit 0
fi
apt() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@" >/dev/null; }
trap 'apt purge qk 2>/dev/null || true' EXIT
apt install --no-install-recommends "$deb" || fail "apt-get install $deb"
[ -x /usr/bin/qk ] || fail "no /usr/bin/qk after the install"
sh "$here/installed_checks.sh" /usr ""
man -w qk-library >/dev/null || fail "man does not find qk-library(5)"
apt purge qk
trap - EXIT
! installed || fail "qk is still installed after apt-get purge"
echo "the package installs, runs and is removed: ok"
