#!/usr/bin/env bash
# Runs a command with a private home and a private sound server (a null sink, and a
# 440 Hz source "sine"), both removed afterwards, whatever the command's result.
# Usage: scripts/with-private-sound.sh <command> [args...]
set -euo pipefail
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
export HOME="$run_dir/home" XDG_CONFIG_HOME="$run_dir/home/.config"
export XDG_DATA_HOME="$run_dir/home/.local/share"
"$@"
