#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer (leak checking on) and
# UndefinedBehaviorSanitizer into build-sanitize/, then runs the whole suite through
# scripts/test.sh's private desktop. The first report stops the process that hit it.
# With --thread: the thread tests with ThreadSanitizer into build-tsan/; any report
# fails the test. Qt's own locks are invisible to ThreadSanitizer, so only tests whose
# threads meet through std primitives belong there (a queued signal reads as a race).
# Run by hand: the build is heavy and the tests run several times slower.
# Arguments go to ctest (e.g. -R '^tst_mainform'). TAVO_JOBS: build and test jobs
# (default 4); TAVO_SANITIZE_BUILD_DIR: another build folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
supp="$root/tests/support/sanitizers"
mode=address
if [ "${1:-}" = "--thread" ]; then
  mode=thread
  shift
fi
thread_tests="tst_encoderthreads tst_waylandcapture"
if [ "$mode" = thread ]; then
  build="${TAVO_SANITIZE_BUILD_DIR:-$root/build-tsan}"
  options=(-DTAVO_SANITIZE_THREAD=ON)
else
  build="${TAVO_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
  options=(-DTAVO_SANITIZE_ADDRESS=ON -DTAVO_SANITIZE_UNDEFINED=ON)
fi
export TAVO_JOBS="${TAVO_JOBS:-4}"

TAVO_SETUP_TESTS=1 "$root/scripts/setup.sh"
if [ ! -f "$build/build.ninja" ]; then
  # Small debug information (line tables) keeps the tree small enough for a shared disk;
  # the test programs keep none (-DTAVO_TEST_DEBUG_INFO=ON for file and line in their reports).
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    "${options[@]}" -DTAVO_TEST_TIMEOUT_SCALE=3 >/dev/null
fi

if [ "$mode" = thread ]; then
  export TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1:report_signal_unsafe=0:suppressions=$supp/tsan.supp:${TSAN_OPTIONS:-}"
  export TAVO_BUILD_TARGETS="$thread_tests"
  if [ $# -eq 0 ]; then
    set -- -R "^($(echo "$thread_tests" | tr ' ' '|'))\$" --output-on-failure
  fi
else
  # faketime preloads its library ahead of the sanitizer's runtime; that order is fine.
  # Qt is built without frame pointers: only the slow unwinder reaches the plug-in's frames
  # that the leak suppressions name.
  # AddressSanitizer and LeakSanitizer reports of every process go into one folder, so a
  # report of the real program or of a helper it starts fails the run even when the test
  # itself saw nothing. UndefinedBehaviorSanitizer writes to standard error whatever its
  # options say (log_path is not honoured beside AddressSanitizer): abort_on_error ends
  # the process that hit it with SIGABRT, which its test sees as a crash, and the tests'
  # whole output, kept by ctest, is searched for reports after the run.
  reports="$build/sanitizer-reports"
  rm -rf "$reports"
  mkdir -p "$reports"
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0:verify_asan_link_order=0:log_path=$reports/asan:${ASAN_OPTIONS:-}"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
  export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp:${UBSAN_OPTIONS:-}"
  # ctest cuts the output it keeps of a passed test to 1 KiB unless told otherwise.
  set -- --test-output-size-passed 100000000 --test-output-size-failed 100000000 "$@"
fi
export TAVO_BUILD_DIR="$build"
# Waits of the tests that drive the real program grow alike (tests/support).
export TAVO_TEST_TIME_SCALE="${TAVO_TEST_TIME_SCALE:-3}"
if [ "$mode" = thread ]; then
  exec "$root/scripts/test.sh" "$@"
fi
rc=0
"$root/scripts/test.sh" "$@" || rc=$?
# UndefinedBehaviorSanitizer reports in any test's output (the test's own, or what a
# program it ran forwarded), named by their test.
ubsan="$build/sanitizer-reports/ubsan.txt"
tested="$build/Testing/Temporary/LastTest.log"
if [ -f "$tested" ]; then
  awk '/^[0-9]+\/[0-9]+ Testing: / { test = $3 }
       /runtime error: / { print test ": " $0; n = 8; next }
       n > 0 && /^    #[0-9]+ / { print test ": " $0; n--; next }
       { n = 0 }' "$tested" >"$ubsan"
  [ -s "$ubsan" ] || rm -f "$ubsan"
fi
if [ -n "$(ls -A "$reports")" ]; then
  for f in "$reports"/*; do
    echo "==== $(basename "$f")"
    head -c 20000 "$f"
  done
  echo "sanitize.sh: $(ls "$reports" | wc -l) report(s) in $reports" >&2
  [ "$rc" -ne 0 ] || rc=1
fi
exit $rc
