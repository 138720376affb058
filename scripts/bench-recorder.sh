#!/usr/bin/env bash
# The region recorder beside ffmpeg's command line, on a private 1920x1080 X server and
# a private sound server (builds bench_screenrecorder first).
# Usage: scripts/bench-recorder.sh [busySeconds=60] [clockSeconds=10] [flashSeconds=30] [load]
# "load" pins a CPU burner to each CPU of the upper half of those this script may use; the
# bench, its X server and the reference run on all of them. For two cores with one busy:
#   taskset -c 0,1 scripts/bench-recorder.sh 30 0 0 load
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAVO_BUILD_DIR:-$root/build}"
TAVO_SETUP_TESTS=1 "$root/scripts/setup.sh"
TAVO_BUILD_TARGETS=bench_screenrecorder "$root/scripts/build.sh"
echo "before: $(uptime)"
"$root/scripts/with-private-sound.sh" "$root/tests/support/with-xvfb.sh" 1920x1080 \
  "$build/tests/recording/bench_screenrecorder" "${1:-60}" "${2:-10}" "${3:-30}" "${4:-}"
echo "after: $(uptime)"
