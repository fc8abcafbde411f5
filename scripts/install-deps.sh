#!/usr/bin/env bash
# Installs the Debian packages that are missing:
#
#   bash scripts/install-deps.sh           the program's, its build's and its tests'
#   bash scripts/install-deps.sh program   the program's and its build's only (the run command)
#
# Only a missing package needs root: apt-get then runs through sudo for an
# ordinary user; one without sudo is told what an administrator installs.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
PKGS=(
  cmake g++ ninja-build pkg-config make
  qt6-base-dev qt6-serialport-dev qt6-charts-dev qt6-pdf-dev libqt6sql6-mysql libgl-dev
  libgtest-dev libmodbus-dev fonts-dejavu-core
  mariadb-server mariadb-client
  libreoffice-writer-nogui python3-uno libpugixml-dev libzip-dev
  qt6-translations-l10n
)
case "${1:-}" in
  program) ;;
  "") PKGS+=(lrzsz poppler-utils xvfb openbox metacity x11-utils xdotool) ;;   # the tests'
  *) echo "usage: $0 [program]" >&2; exit 2 ;;
esac
installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${PKGS[@]}" 2>/dev/null || true)"
missing=()
for p in "${PKGS[@]}"; do
  grep -qx "$p install ok installed" <<<"$installed" || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0

if [ "$(id -u)" -eq 0 ]; then
  apt-get update
  apt-get install -y "${missing[@]}"
  exit 0
fi
cannot() {
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "They could not be installed here: installing needs root. Ask an administrator to run" >&2
  echo "    sudo apt-get install ${missing[*]}" >&2
  echo "once (or bash scripts/install-deps.sh as root); then run this command again." >&2
  exit 1
}
[ -x /usr/bin/sudo ] || cannot
/usr/bin/sudo apt-get update || cannot
/usr/bin/sudo apt-get install -y "${missing[@]}" || cannot
