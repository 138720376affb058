#!/usr/bin/env bash
# Installs the Debian and npm packages the build and the tests need.
# Only missing packages are installed, so a second run costs almost nothing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

build_pkgs=(
  cmake ninja-build ccache g++ lld pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5websockets5-dev qtmultimedia5-dev
  libqt5multimedia5-plugins libqt5svg5-dev qtdeclarative5-dev libqt5sql5-sqlite
  libqt5x11extras5-dev qttools5-dev qtkeychain-qt5-dev
  libavformat-dev libavcodec-dev libavutil-dev libavdevice-dev libswscale-dev
  libswresample-dev ffmpeg
  libspdlog-dev libfmt-dev libquazip1-qt5-dev libgumbo-dev zlib1g-dev libexif-dev
  libx11-dev libxtst-dev libxi-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  fonts-open-sans fonts-font-awesome fonts-liberation2 fonts-dejavu-core
  python3-fontforge fontforge-nox
  x11-utils
)
test_pkgs=(
  xvfb xdotool x11-xkb-utils trayer pulseaudio pulseaudio-utils gnome-keyring
  libsecret-tools dbus dbus-x11 libimage-exiftool-perl sqlite3 faketime
  desktop-file-utils openssl clang libclang-rt-14-dev scrot imagemagick pngcheck
)

# What `run.sh --demo` needs besides the build: a private bus and keyring.
demo_pkgs=(dbus gnome-keyring)

want=("${build_pkgs[@]}")
if [ "${TAVO_SETUP_TESTS:-0}" = 1 ]; then want+=("${test_pkgs[@]}"); fi
if [ "${TAVO_SETUP_DEMO:-0}" = 1 ]; then want+=("${demo_pkgs[@]}"); fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm packages: the build's assets and the stand-in service (tests and the demo).
npm_install() {
  local dir="$1"
  [ -f "$dir/package.json" ] || return 0
  if [ ! -d "$dir/node_modules" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "setup: npm ci in ${dir#$root/}"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  fi
}
npm_install "$root/assets/npm"
if [ "${TAVO_SETUP_TESTS:-0}" = 1 ] || [ "${TAVO_SETUP_DEMO:-0}" = 1 ]; then
  npm_install "$root/tests/support/service"
fi
exit 0
