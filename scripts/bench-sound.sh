#!/usr/bin/env bash
# CPU of a 60-s recording of sound with a still picture beside ffmpeg recording the
# same source to AAC, on a private sound server with a 440 Hz source "sine".
# Usage: scripts/bench-sound.sh [seconds] [video]   (builds bench_soundcpu first;
# "video" records the picture alone)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAVO_BUILD_DIR:-$root/build}"
TAVO_SETUP_TESTS=1 "$root/scripts/setup.sh"
TAVO_BUILD_TARGETS=bench_soundcpu "$root/scripts/build.sh"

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
  --load="module-sine-source source_name=sine frequency=440" --load=module-always-sink \
  >"$run_dir/pulse.log" 2>&1
export PULSE_LATENCY_MSEC=30
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
HOME="$run_dir/home" XDG_CONFIG_HOME="$run_dir/home/.config" XDG_DATA_HOME="$run_dir/home/.local/share" \
  QT_QPA_PLATFORM=offscreen "$build/tests/recording/bench_soundcpu" "${1:-60}" sine "${2:-}"
