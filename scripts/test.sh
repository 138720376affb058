#!/usr/bin/env bash
# Installs what is missing, builds, starts a private desktop (X server, tray,
# sound server, keyring on a private D-Bus session), runs every test with ctest
# and stops everything it started, whatever the result.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TAVO_SETUP_TESTS=1 "$root/scripts/setup.sh"
"$root/scripts/build.sh"

run_dir="$(mktemp -d /tmp/tavo-test-XXXXXX)"
chmod 700 "$run_dir"
mkdir -m 700 "$run_dir/runtime" "$run_dir/keyring-home"
xvfb_pid=""
cleanup() {
  set +e
  [ -f "$run_dir/tray.pid" ] && kill "$(cat "$run_dir/tray.pid")" 2>/dev/null
  XDG_RUNTIME_DIR="$run_dir/runtime" pulseaudio --kill 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$run_dir"
}
trap cleanup EXIT INT TERM

# A free display number, with a server of our own on it.
. "$root/scripts/private-xvfb.sh"
if ! start_private_xvfb 99 180 1920x1080 "$run_dir/xvfb.log"; then
  echo "no free X display number below 180" >&2
  exit 1
fi
export DISPLAY=":$display"
export XDG_RUNTIME_DIR="$run_dir/runtime"
export TAVO_TEST_RUN_DIR="$run_dir"
# Whatever the tests leave in the temporary folder goes with the run.
mkdir -m 700 "$run_dir/tmp"
export TMPDIR="$run_dir/tmp"
# On a machine of one or two cores the tests' upper bounds on waiting grow, unless set.
if [ -z "${TAVO_TEST_TIME_SCALE:-}" ] && [ "$(nproc)" -le 2 ]; then
  export TAVO_TEST_TIME_SCALE=2
fi
# Most tests spend their time waiting for a program, a server or a timer: on a machine of
# one or two cores twice as many tests as cores keep the cores busy.
test_jobs="$(nproc)"
if [ "$test_jobs" -le 2 ]; then
  test_jobs=$((test_jobs * 2))
fi
export TAVO_DEFAULT_TEST_JOBS="$test_jobs"
unset WAYLAND_DISPLAY XDG_SESSION_TYPE

session() {
  set -u
  # Keyring with a non-empty password, so the secrets collection exists without a prompt.
  eval "$(echo -n test | HOME="$run_dir/keyring-home" gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
  export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true
  setsid trayer --edge top --align right --widthtype pixel --width 200 --height 24 \
    --SetDockType false --transparent false >"$run_dir/tray.log" 2>&1 &
  echo $! >"$run_dir/tray.pid"
  pulseaudio -D -n --exit-idle-time=-1 --system=false --disallow-exit \
    --load=module-native-protocol-unix --load="module-null-sink sink_name=nullsink" \
    --load="module-sine-source source_name=sine frequency=440" --load=module-always-sink \
    >"$run_dir/pulse.log" 2>&1 || echo "test.sh: pulseaudio did not start" >&2
  export PULSE_LATENCY_MSEC=30
  # Tests may give programs a private runtime folder; the sound server stays reachable.
  export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
  cd "${TAVO_BUILD_DIR:-$root/build}"
  # ctest starts the tests that took longest first; a new build folder learns that from
  # the kept timings of an earlier run, so the long ones do not come last.
  if [ ! -f Testing/Temporary/CTestCostData.txt ] && [ -f "$root/tests/test-costs.txt" ]; then
    mkdir -p Testing/Temporary
    cp "$root/tests/test-costs.txt" Testing/Temporary/CTestCostData.txt
  fi
  ctest --output-on-failure -j"${TAVO_TEST_JOBS:-${TAVO_JOBS:-$TAVO_DEFAULT_TEST_JOBS}}" "$@"
}
export -f session
export root run_dir
rc=0
dbus-run-session -- bash -c 'session "$@"' session "$@" || rc=$?
exit $rc
