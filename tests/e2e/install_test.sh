#!/bin/sh
# Installs a build into a scratch DESTDIR with prefix /usr: every file in
# its place, then the installed programs used from there
# (installed_checks.sh).
#   tests/e2e/install_test.sh CMAKE BUILD_DIR
set -eu
cmake=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/qk-install.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

DESTDIR="$tmp/root" "$cmake" --install "$build" --prefix /usr >"$tmp/install.log" ||
  fail "install: $(cat "$tmp/install.log")"
usr=$tmp/root/usr
for f in bin/qk libexec/qk/qk_exe share/man/man1/qk.1.gz share/man/man5/qk-library.5.gz \
  share/qk/examples/MENU.LB share/qk/examples/PAGES/NET.LB share/qk/examples/en/MENU.LB \
  share/qk/examples/en/PAGES/NET.LB share/doc/qk/README.md share/doc/qk/menu-en.png share/doc/qk/copyright \
  share/doc/qk/changelog.gz share/vim/vimfiles/ftdetect/qklibrary.vim share/applications/qk.desktop \
  share/icons/hicolor/scalable/apps/qk.svg share/bash-completion/completions/qk \
  share/zsh/vendor-completions/_qk share/fish/vendor_completions.d/qk.fish; do
  [ -f "$usr/$f" ] || fail "not installed: $f"
done
[ ! -e "$usr/bin/qk_exe" ] || fail "qk_exe installed in bin/"
for m in libqkrender.so libqkwindow.so qk_exe_window; do
  if [ -f "$build/$m" ]; then
    [ -f "$usr/libexec/qk/$m" ] || fail "module not installed: $m"
  fi
done
sh "$here/installed_checks.sh" "$usr" "$usr/share/vim/vimfiles"
echo "installed into a DESTDIR: ok"
