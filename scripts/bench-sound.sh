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
QT_QPA_PLATFORM=offscreen "$root/scripts/with-private-sound.sh" \
  "$build/tests/recording/bench_soundcpu" "${1:-60}" sine "${2:-}"
