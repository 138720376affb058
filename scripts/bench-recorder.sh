#!/usr/bin/env bash
# The region recorder beside ffmpeg's command line, on a private 1920x1080 X server and
# a private sound server (builds bench_screenrecorder first).
# Usage: scripts/bench-recorder.sh [busySeconds=60] [clockSeconds=10] [flashSeconds=30]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAVO_BUILD_DIR:-$root/build}"
TAVO_SETUP_TESTS=1 "$root/scripts/setup.sh"
TAVO_BUILD_TARGETS=bench_screenrecorder "$root/scripts/build.sh"

run_dir="$(mktemp -d /tmp/tavo-bench-XXXXXX)"
chmod 700 "$run_dir"
mkdir -m 700 "$run_dir/runtime" "$run_dir/home"
export XDG_RUNTIME_DIR="$run_dir/runtime"
cleanup() {
  pulseaudio --kill 2>/dev/null || true
  rm -rf "$run_dir"
}
trap cleanup EXIT INT TERM
pulseaudio -D -n --exit-idle-time=-1 --system=false --disallow-exit \
  --load=module-native-protocol-unix --load="module-null-sink sink_name=nullsink" \
  --load=module-always-sink >"$run_dir/pulse.log" 2>&1
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
HOME="$run_dir/home" XDG_CONFIG_HOME="$run_dir/home/.config" XDG_DATA_HOME="$run_dir/home/.local/share" \
  "$root/tests/support/with-xvfb.sh" 1920x1080 \
  "$build/tests/recording/bench_screenrecorder" "${1:-60}" "${2:-10}" "${3:-30}"
