#!/usr/bin/env bash
# The continuous recorder on a busy screen beside ffmpeg's command line, on a private
# 1920x1080 X server and a private sound server (builds bench_continuousrecorder first).
# Usage: scripts/bench-continuous.sh [seconds=300]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAVO_BUILD_DIR:-$root/build}"
TAVO_SETUP_TESTS=1 "$root/scripts/setup.sh"
TAVO_BUILD_TARGETS=bench_continuousrecorder "$root/scripts/build.sh"
"$root/scripts/with-private-sound.sh" "$root/tests/support/with-xvfb.sh" 1920x1080 \
  "$build/tests/recording/bench_continuousrecorder" "${1:-300}"
