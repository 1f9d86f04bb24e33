#!/bin/sh
# Uses an installed qk as a user with nothing configured would: the qk in
# USR/bin finds its qk_exe and modules with no variable set (QK_MODULE_DIR
# still wins), opens the starter menu, the man pages render without a
# warning, and vim with the installed file type keeps a library's encoding,
# line ends and end mark through an edit. RTP is the vim folder to add to
# vim's runtime path, or "" to check that vim finds the file type itself.
#   tests/e2e/installed_checks.sh USR RTP
set -eu
usr=$1
rtp=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/qk-installed.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

version=$("$usr/bin/qk" --version) || fail "qk --version: exit $?"
case $version in
  "qk "[0-9]*) ;;
  *) fail "qk --version printed: $version" ;;
esac
[ "$("$usr/bin/qk" -V)" = "$version" ] || fail "qk -V differs from qk --version"

# Headless; the sanitizers' settings pass through for a sanitizer build.
# Every run is a new account.
run_qk() { # NAME [VAR=VALUE...]
  snap=$tmp/$1/snap
  home=$tmp/$1/home
  shift
  mkdir -p "$snap" "$home"
  env -i HOME="$home" PATH=/usr/bin:/bin ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} \
    QKDISPLAY=headless QKINPUT="$tmp/script" QKSNAP="$snap" QKCLOCK=2026-01-02T03:04:05 LANGUAGE=ja "$@" \
    "$usr/bin/qk" >"$tmp/out" 2>"$tmp/err"
}
printf 'snap first\nkey ESC\n' >"$tmp/script"
run_qk plain || fail "installed qk: exit $?: $(cat "$tmp/err")"
[ -f "$tmp/plain/home/.local/share/qk/MENU.LB" ] || fail "no starter library written"
grep -q 'ファイル一覧' "$tmp/plain/snap/first.txt" || fail "the starter menu did not show: $(cat "$tmp/plain/snap/first.txt")"
# An account without a Japanese locale gets the English starter and screens.
run_qk english LANGUAGE= LANG=C.UTF-8 || fail "installed qk in English: exit $?: $(cat "$tmp/err")"
grep -q '^ 002       Files  *$' "$tmp/english/snap/first.txt" && grep -q '\[ESC\]Quit \[Space\]View' "$tmp/english/snap/first.txt" ||
  fail "the English starter menu did not show: $(cat "$tmp/english/snap/first.txt")"
if [ -f "$usr/libexec/qk/libqkrender.so" ] && [ -f /usr/share/fonts/X11/misc/shnmk16.pcf.gz ]; then
  [ -f "$tmp/plain/snap/first.png" ] || fail "qk_exe did not find its render module: no picture"
  mkdir -p "$tmp/nomodules"
  run_qk moduledir QK_MODULE_DIR="$tmp/nomodules" || fail "with QK_MODULE_DIR: exit $?: $(cat "$tmp/err")"
  [ -f "$tmp/moduledir/snap/first.txt" ] || fail "no snapshot with QK_MODULE_DIR set"
  [ ! -f "$tmp/moduledir/snap/first.png" ] || fail "QK_MODULE_DIR did not take precedence over the installed module"
fi
if [ -f "$usr/libexec/qk/libqkwindow.so" ]; then
  # A display that is not there: the window module is found and SDL in it
  # fails to connect.
  run_qk window QKDISPLAY=window DISPLAY=:9753 && fail "a window opened on a display that is not there"
  grep -q 'cannot open a window' "$tmp/err" || fail "the window module was not found: $(cat "$tmp/err")"
fi

# The man pages, as man shows them.
command -v man >/dev/null 2>&1 || fail "man is not installed (package man-db; tools/deps.sh test)"
for page in man1/qk.1.gz man5/qk-library.5.gz; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$usr/share/man/$page" >"$tmp/man.out" 2>"$tmp/man.err" ||
    fail "man $page: exit $?"
  [ ! -s "$tmp/man.err" ] || fail "man $page warns: $(cat "$tmp/man.err")"
  grep -q '^NAME' "$tmp/man.out" || fail "man $page shows no NAME section"
done

# vim as the editor item starts it: one character inserted, every other
# byte kept.
command -v vim >/dev/null 2>&1 || fail "vim is not installed (package vim; tools/deps.sh test)"
lib=$tmp/EDIT.LB
cp "$usr/share/qk/examples/MENU.LB" "$lib"
{ head -n 1 "$lib"; printf X; tail -n +2 "$lib"; } >"$tmp/want"
set -- -N -u NONE -i NONE -es
[ -n "$rtp" ] && set -- "$@" --cmd "set rtp^=$rtp"
HOME=$tmp vim "$@" --cmd 'filetype on' -c '2s/^/X/' -c 'wq' "$lib" </dev/null || fail "vim: exit $?"
cmp "$lib" "$tmp/want" || fail "vim changed the library beyond the edit"
