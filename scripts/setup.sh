#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tickwell needs.
# Packages already present are left alone; nothing is installed when all are there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6test6 libgl-dev
  qt6-multimedia-dev libqt6multimedia6 pulseaudio
  libx11-dev libxtst-dev libxkbfile-dev libxkbcommon-dev libxres-dev libxss-dev
  sqlite3 libsqlite3-dev
  xvfb xauth openbox xterm x11-xkb-utils x11-utils xkb-data xdotool zenity python3-tk
  sway xwayland xdg-desktop-portal qt6-wayland dbus-daemon trayer
  poppler-utils fonts-dejavu-core tzdata
  at-spi2-core
  dpkg-dev file desktop-file-utils appstream lintian
  clang libclang-rt-14-dev llvm
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
# Another apt (an unattended upgrade, a second setup) may hold the lock: wait for it up to ten
# minutes instead of failing at once.
apt_wait=(-o DPkg::Lock::Timeout=600)
$SUDO apt-get "${apt_wait[@]}" update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get "${apt_wait[@]}" install -y --no-install-recommends "${missing[@]}"
