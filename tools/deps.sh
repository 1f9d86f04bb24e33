#!/bin/sh
# Installs the Debian packages a set needs, when missing:
#   tools/deps.sh run    what building and running the programs needs
#   tools/deps.sh [test] that and what the tests, the fuzzing and the
#                        package check need (the default)
# Runs apt-get only as root; otherwise it names what is missing.
set -e
run="cmake g++ make pkg-config libfreetype-dev libpng-dev libsdl2-dev libvterm-dev xfonts-shinonome libacl1-dev libattr1-dev"
test="libgtest-dev libgmock-dev tmux xvfb x11-apps xdotool clang libclang-rt-14-dev \
dpkg-dev lintian man-db vim desktop-file-utils bash-completion zsh fish fzf nlohmann-json3-dev acl attr"
case ${1:-test} in
  run) pkgs=$run ;;
  test) pkgs="$run $test" ;;
  *) echo "usage: tools/deps.sh [run|test]" >&2; exit 2 ;;
esac
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  # shellcheck disable=SC2086
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends $missing >/dev/null
else
  echo "missing packages:$missing (run as root to install them)" >&2
fi
