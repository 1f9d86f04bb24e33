#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing.
# Runs apt-get only as root; otherwise it names what is missing.
set -e
pkgs="cmake g++ make pkg-config libgtest-dev libgmock-dev libfreetype-dev libpng-dev libsdl2-dev \
xfonts-shinonome tmux xvfb x11-apps xdotool clang libclang-rt-14-dev libvterm-dev vim desktop-file-utils"
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing >/dev/null
else
  echo "missing packages:$missing (run as root to install them)" >&2
fi
