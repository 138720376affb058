#!/usr/bin/env bash
# Installs the Debian and npm packages the build and the tests need.
# Only missing packages are installed, so a second run costs almost nothing.
#
# When another package manager run (the system's own updates, a second set-up) holds
# the package locks, the set-up waits for them, at most TAVO_SETUP_LOCK_WAIT seconds
# (600), saying so, and then goes on or ends with a message.
# For tests: TAVO_SETUP_PACKAGES replaces the list of Debian packages wanted, and
# TAVO_SETUP_APT the apt-get command.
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
if [ -n "${TAVO_SETUP_PACKAGES+set}" ]; then read -r -a want <<<"$TAVO_SETUP_PACKAGES"; fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

# The locks apt and dpkg take; a run that finds one held fails at once.
package_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock
  /var/cache/apt/archives/lock)
lock_wait="${TAVO_SETUP_LOCK_WAIT:-600}"
[[ "$lock_wait" =~ ^[0-9]+$ ]] || lock_wait=600
lock_deadline=$((SECONDS + lock_wait))

# "pid (name)" of a process holding one of the package locks, of either kind (fcntl as
# apt takes them, or flock), as /proc/locks lists them; empty when none is held.
package_lock_holder() {
  local f dev ino key pid
  [ -r /proc/locks ] || return 0
  for f in "${package_locks[@]}"; do
    [ -e "$f" ] || continue
    dev=$((16#$(stat -L -c %D "$f")))
    ino="$(stat -L -c %i "$f")"
    key="$(printf '%02x:%02x:%s' $(((dev >> 8) & 0xfff | (dev >> 32) & ~0xfff)) \
      $((dev & 0xff | (dev >> 12) & ~0xff)) "$ino")"
    pid="$(awk -v key="$key" '$2 != "->" && $6 == key { print $5; exit }' /proc/locks)"
    if [ -n "$pid" ]; then
      echo "$pid ($(cat "/proc/$pid/comm" 2>/dev/null || echo gone))"
      return 0
    fi
  done
}

# Waits until no package lock is held, telling how long; false after the bound.
wait_for_package_locks() {
  local holder told=$SECONDS
  holder="$(package_lock_holder)"
  [ -n "$holder" ] || return 0
  echo "setup: another package manager run holds the package lock: process $holder;" \
    "waiting for it (at most ${lock_wait} s in all)"
  while [ -n "$holder" ]; do
    if [ $SECONDS -ge $lock_deadline ]; then
      echo "setup: the package lock is still held by process $holder after ${lock_wait} s;" \
        "run the set-up again once that run has ended (TAVO_SETUP_LOCK_WAIT sets the wait)" >&2
      return 1
    fi
    if [ $((SECONDS - told)) -ge 15 ]; then
      echo "setup: still waiting for the package lock (process $holder)"
      told=$SECONDS
    fi
    sleep 1
    holder="$(package_lock_holder)"
  done
  echo "setup: the package lock is free, going on"
}

# apt-get, once the locks are free; apt itself waits for the rest of the time should
# another run take the lock in between.
apt_get() {
  wait_for_package_locks || exit 1
  local left=$((lock_deadline - SECONDS))
  [ $left -gt 0 ] || left=1
  "${sudo_cmd[@]}" "${apt_cmd[@]}" -o "DPkg::Lock::Timeout=$left" "$@"
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  read -r -a apt_cmd <<<"${TAVO_SETUP_APT:-apt-get}"
  export DEBIAN_FRONTEND=noninteractive
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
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
