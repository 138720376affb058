#!/usr/bin/env bash
# The start of `scripts/run.sh --demo` (until the stand-in answers), 20 times, ten at a
# time so the shells compete for the processors, in a private TMPDIR: each start ends
# with 0 and prints the stand-in's address, and nothing of it is left.
# Usage: demostart_test.sh <source dir> <build dir>
set -uo pipefail
src="$1"
build="$2"

tmp="$(mktemp -d "${TMPDIR:-/tmp}/tavo-demostart-XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/runs"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

start() { # run number
  TMPDIR="$tmp/runs" TAVO_RUN_NO_BUILD=1 TAVO_BUILD_DIR="$build" TAVO_RUN_DEMO_START_ONLY=1 \
    timeout 50 "$src/scripts/run.sh" --demo >"$tmp/out.$1" 2>&1
  echo $? >"$tmp/rc.$1"
}

for batch in 0 1; do
  for k in $(seq 0 9); do
    start $((batch * 10 + k)) &
  done
  wait
done

for i in $(seq 0 19); do
  rc="$(cat "$tmp/rc.$i")"
  if [ "$rc" != 0 ]; then
    fail "start $i ended with $rc"
    cat "$tmp/out.$i" >&2
    continue
  fi
  grep -Eq '^  service: +http://127\.0\.0\.1:[0-9]+/v2 ' "$tmp/out.$i" ||
    fail "start $i printed no stand-in address"
  grep -q 'demo@tavo.test' "$tmp/out.$i" || fail "start $i printed no account"
done
left="$(ls -A "$tmp/runs")"
[ -z "$left" ] || fail "left behind: $left"
pgrep -f "$tmp/runs/tavo-demo-" >/dev/null && fail "a stand-in is still running"

[ $failures = 0 ] || exit 1
echo "PASS"
