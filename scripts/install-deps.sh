#!/usr/bin/env bash
# Installs every Debian package the program, its tests and its simulator need.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
PKGS=(
  cmake g++ ninja-build pkg-config make
  qt6-base-dev qt6-serialport-dev qt6-charts-dev qt6-pdf-dev libqt6sql6-mysql libgl-dev
  libgtest-dev libmodbus-dev lrzsz poppler-utils fonts-dejavu-core
  mariadb-server mariadb-client
  libreoffice-writer-nogui python3-uno libpugixml-dev libzip-dev
  qt6-translations-l10n
  xvfb openbox x11-utils xdotool
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update
  $SUDO apt-get install -y "${missing[@]}"
fi
