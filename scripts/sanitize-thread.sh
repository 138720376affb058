#!/usr/bin/env bash
# Builds the thread tests with ThreadSanitizer into build-tsan/ and runs them through
# scripts/test.sh's private desktop; any report fails the test. Qt's own locks are
# invisible to ThreadSanitizer, so only tests whose threads meet through std
# primitives belong here (a queued signal between threads reads as a race).
# Run by hand. Arguments go to ctest; TAVO_JOBS: build and test jobs (default 4).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAVO_TSAN_BUILD_DIR:-$root/build-tsan}"
tests="tst_encoderthreads tst_waylandcapture"
export TAVO_JOBS="${TAVO_JOBS:-4}"

TAVO_SETUP_TESTS=1 "$root/scripts/setup.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DTAVO_SANITIZE_THREAD=ON -DTAVO_TEST_TIMEOUT_SCALE=3 >/dev/null
fi
export TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1:report_signal_unsafe=0:${TSAN_OPTIONS:-}"
export TAVO_BUILD_DIR="$build"
export TAVO_BUILD_TARGETS="$tests"
export TAVO_TEST_TIME_SCALE="${TAVO_TEST_TIME_SCALE:-3}"
if [ $# -eq 0 ]; then
  set -- -R "^($(echo "$tests" | tr ' ' '|'))\$" --output-on-failure
fi
exec "$root/scripts/test.sh" "$@"
