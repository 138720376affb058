#!/usr/bin/env bash
# Configures (once) and builds into build/ (TAVO_BUILD_DIR: another folder).
# TAVO_JOBS: parallel jobs (default: every core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAVO_BUILD_DIR:-$root/build}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
if [ ! -f "$build/build.ninja" ]; then
  # On a machine of one or two cores every test gets twice its time limit, as test.sh
  # doubles the tests' own bounds on waiting there.
  slow=()
  if [ "$(nproc)" -le 2 ]; then
    slow=(-DTAVO_TEST_TIMEOUT_SCALE=2)
  fi
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${slow[@]}" "$@" >/dev/null
fi
targets=()
for t in ${TAVO_BUILD_TARGETS:-}; do
  # A test compiled into its folder's test program is built as that program.
  if [ -f "$build/test-programs.txt" ]; then
    program="$(awk -v t="$t" '$1 == t { print $2; exit }' "$build/test-programs.txt")"
    t="${program:-$t}"
  fi
  targets+=(--target "$t")
done
cmake --build "$build" "${targets[@]}" -- -j"${TAVO_JOBS:-$(nproc)}"
