#!/usr/bin/env bash
# Installs what is missing, builds the client (not the tests) and starts it with the
# given arguments.
#
# --demo: starts it against the demo world of the stand-in service instead (account
# demo@tavo.test, password demo): the stand-in on loopback (http and ws on one port),
# the client in a private HOME, XDG folders, runtime and temporary folder, on a
# private D-Bus session with its own unlocked keyring. When the client ends, or the
# script gets SIGTERM or SIGINT, every process it started goes and the folder is
# removed; the user's own settings, keyring and running Tavo are never touched.
#
# TAVO_RUN_NO_BUILD=1 skips set-up and build (the client must be built already).
# TAVO_RUN_DEMO_START_ONLY=1 ends the demo once the stand-in answers and the client's
# configuration is written, before the session starts (for checks of the start).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAVO_BUILD_DIR:-$root/build}"

demo=0
args=()
for a in "$@"; do
  if [ "$a" = --demo ]; then demo=1; else args+=("$a"); fi
done

if [ "${TAVO_RUN_NO_BUILD:-0}" != 1 ]; then
  TAVO_SETUP_DEMO=$demo "$root/scripts/setup.sh"
  TAVO_BUILD_TARGETS=tavo "$root/scripts/build.sh"
fi
client="$build/tavo"
if [ ! -x "$client" ]; then
  echo "run.sh: $client is not built" >&2
  exit 1
fi
if [ $demo = 0 ]; then
  exec "$client" ${args[@]+"${args[@]}"}
fi

# ---- the demo ----

work="$(mktemp -d "${TMPDIR:-/tmp}/tavo-demo-XXXXXX")"
chmod 700 "$work"
mkdir -m 700 "$work/home" "$work/runtime" "$work/tmp" "$work/config" "$work/data" "$work/cache"
standin_pid=""
session_pid=""

# The client, its launcher, the bus and the keyring run in one process group of
# their own (the session's), so all of them are found, whatever they start.
stop_session() {
  [ -n "$session_pid" ] || return 0
  kill -TERM -- "-$session_pid" 2>/dev/null || true
  for _ in $(seq 1 50); do
    kill -0 -- "-$session_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL -- "-$session_pid" 2>/dev/null || true
  wait "$session_pid" 2>/dev/null || true
  session_pid=""
}

cleanup() {
  set +e
  trap - EXIT INT TERM
  stop_session
  if [ -n "$standin_pid" ]; then
    kill -TERM "$standin_pid" 2>/dev/null
    wait "$standin_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The wait below reads the stand-in's output at once, maybe before the background
# shell has opened it: the file is there first.
: >"$work/standin.out"
node "$root/tests/support/service/server.js" --demo --detached --data-dir "$work/tmp" \
  >"$work/standin.out" 2>"$work/standin.log" </dev/null &
standin_pid=$!
port=""
for _ in $(seq 1 150); do
  port="$(sed -n 's/^LISTENING \([0-9][0-9]*\)$/\1/p' "$work/standin.out")"
  [ -n "$port" ] && break
  kill -0 "$standin_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "run.sh: the stand-in service did not start:" >&2
  cat "$work/standin.log" >&2
  exit 1
fi

origin="http://127.0.0.1:$port"
app_data="$work/data/Morvatex/Tavo"
mkdir -p -m 700 "$work/data/Morvatex" "$app_data"
printf 'api_url=%s/v2\nsocket_url=%s\n' "$origin" "$origin" >"$app_data/config.ini"

cat <<EOF
Tavo demo
  account:   demo@tavo.test   password: demo
  service:   $origin/v2 (socket $origin)
  home:      $work/home (removed at the end)
  log of the service: $work/standin.log
EOF
if [ "${TAVO_RUN_DEMO_START_ONLY:-0}" = 1 ]; then
  exit 0
fi

# The session: a private bus, a keyring unlocked with the demo password, the client.
session() {
  exec 3< <(printf demo)
  gnome-keyring-daemon --foreground --unlock --components=secrets <&3 >/dev/null 2>&1 &
  for _ in $(seq 1 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
      grep -q 'boolean true' && break
    sleep 0.1
  done
  exec 3<&-
  "$@"
}
export -f session

env -u DBUS_SESSION_BUS_ADDRESS -u GNOME_KEYRING_CONTROL -u SSH_AUTH_SOCK \
  HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" \
  setsid dbus-run-session -- bash -c 'session "$@"' session "$client" ${args[@]+"${args[@]}"} &
session_pid=$!
rc=0
wait "$session_pid" || rc=$?
session_pid_done=$session_pid
session_pid=""
# Whatever the client left in its group goes too.
if kill -0 -- "-$session_pid_done" 2>/dev/null; then
  session_pid=$session_pid_done
  stop_session
fi
exit $rc
