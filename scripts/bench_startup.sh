#!/usr/bin/env bash
# Cold start of the built program to its visible sign-in window, in a fresh private
# home each time; prints every time and the median of the runs. Needs an X display
# (run it inside the private desktop of scripts/test.sh or any Xvfb).
# Usage: TAVO_BUILD_DIR=build scripts/bench_startup.sh [runs]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exe="${TAVO_BUILD_DIR:-$root/build}/tavo"
runs="${1:-10}"
times=()
for _ in $(seq 1 "$runs"); do
  home="$(mktemp -d /tmp/tavo-bench-XXXXXX)"
  mkdir -m 700 "$home/runtime" "$home/tmp"
  start=$(date +%s%N)
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$home/none" "$exe" --main-process &
  pid=$!
  until xdotool search --onlyvisible --pid "$pid" --name "Tavo" >/dev/null 2>&1; do sleep 0.005; done
  end=$(date +%s%N)
  times+=($(((end - start) / 1000000)))
  kill "$pid"; wait "$pid" 2>/dev/null || true
  rm -rf "$home"
done
echo "start to visible sign-in window (ms): ${times[*]}"
printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; print "median:", m, "ms"}'
