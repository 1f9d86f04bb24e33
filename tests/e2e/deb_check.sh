#!/bin/sh
# The Debian package of a build configured with prefix /usr: cpack -G DEB,
# lintian without an error, its files unpacked into a scratch root and used
# from there (installed_checks.sh) and, as root where no qk package is
# installed, apt-get install of the .deb, the installed qk used from
# /usr/bin (with vim finding the file type on its own) and the package
# removed again. A package of that name installed before is left alone.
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
command -v lintian >/dev/null 2>&1 || fail "lintian is not installed (package lintian; tools/deps.sh test)"
lintian --fail-on error "$deb" || fail "lintian reports an error"

# The package's files unpacked into a scratch root and used from there:
# always, so no machine state (not root, a qk package installed already)
# leaves the package unchecked.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/qk-deb.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp/root" || fail "dpkg-deb -x $deb"
sh "$here/installed_checks.sh" "$tmp/root/usr" "$tmp/root/usr/share/vim/vimfiles"
echo "the package's files unpack and run from a scratch root: ok"

# Installed for real, as a user installs it: its dependencies, its place
# in the package database, vim finding the file type on its own. That
# needs root and a machine where no qk package is installed already.
if [ "$(id -u)" != 0 ]; then
  echo "not root: the install with apt-get is left out; the scratch root above is the check"
  exit 0
fi
# One package check at a time on this machine.
exec 9>/run/lock/qk-deb-check.lock
flock 9
if installed; then
  echo "qk $(dpkg-query -W -f='${Version}' qk) is installed: the install with apt-get is left out; the scratch root above is the check"
  exit 0
fi
apt() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@" >/dev/null; }
trap 'apt purge qk 2>/dev/null || true; rm -rf "$tmp"' EXIT
apt install --no-install-recommends "$deb" || fail "apt-get install $deb"
[ -x /usr/bin/qk ] || fail "no /usr/bin/qk after the install"
sh "$here/installed_checks.sh" /usr ""
man -w qk-library >/dev/null || fail "man does not find qk-library(5)"
apt purge qk
trap 'rm -rf "$tmp"' EXIT
! installed || fail "qk is still installed after apt-get purge"
echo "the package installs, runs and is removed: ok"
