#!/usr/bin/env bash
# `scripts/run.sh --demo` with the client already built, on the X server of the test
# run: the client's window comes up, the stand-in answers, the demo account signs in;
# after SIGTERM (or when the client ends on its own) no process of the script is left,
# its folder is gone, and the caller's home, settings, keyring and running Tavo are
# as they were.
# Usage: demorun_test.sh <source dir> <build dir>
set -uo pipefail
src="$1"
build="$2"

# The caller: a private home with its own keyring on its own bus.
if [ -z "${DEMORUN_CALLER:-}" ]; then
  caller="$(mktemp -d "${TMPDIR:-/tmp}/tavo-demorun-XXXXXX")"
  chmod 700 "$caller"
  mkdir -m 700 "$caller/home" "$caller/runtime" "$caller/tmp"
  rc=0
  DEMORUN_CALLER="$caller" HOME="$caller/home" XDG_CONFIG_HOME="$caller/home/.config" \
    XDG_DATA_HOME="$caller/home/.local/share" XDG_CACHE_HOME="$caller/home/.cache" \
    XDG_RUNTIME_DIR="$caller/runtime" TMPDIR="$caller/tmp" \
    "$src/tests/support/with-keyring.sh" "$caller/home" "$0" "$@" || rc=$?
  rm -rf "$caller"
  exit $rc
fi
caller="$DEMORUN_CALLER"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# What the caller has: settings, a secret in the keyring, a running Tavo.
mkdir -p "$XDG_CONFIG_HOME/Morvatex"
printf '[AppSettings]\nscaleFactor=100\n[Authentication]\nlast_email=caller@example.test\n' \
  >"$XDG_CONFIG_HOME/Morvatex/Tavo.conf"
printf 'caller-secret' | secret-tool store --label=caller service caller-check account me ||
  fail "no keyring for the caller"
"$build/tavo" >"$caller/caller-tavo.log" 2>&1 &
caller_tavo=$!
for _ in $(seq 1 100); do
  xdotool search --onlyvisible --name "Tavo" >/dev/null 2>&1 && break
  sleep 0.1
done
# Its start has ended: the media framework, started on a thread of its own once the
# window waits, has said how it went in the log.
for _ in $(seq 1 300); do
  grep -q "Media framework" "$XDG_DATA_HOME/Morvatex/Tavo/logs.txt" 2>/dev/null && break
  sleep 0.1
done
sleep 0.5
caller_windows=" $(xdotool search --onlyvisible --name "Tavo" | tr '\n' ' ') "
[ "$caller_windows" != "  " ] || fail "the caller's Tavo shows no window"

snapshot() {
  (cd "$HOME" && find . -path ./.cache -prune -o -type f -print0 | sort -z |
    xargs -0 -r sha256sum)
  secret-tool search --all service caller-check 2>&1
  secret-tool search --all service Tavo 2>&1
}
before="$(snapshot)"

# Descendants of a process, recorded while they live.
descendants() {
  local p
  for p in $(pgrep -P "$1"); do
    echo "$p $(ps -o comm= -p "$p")"
    descendants "$p"
  done
}

http_status() { # port path
  exec 5<>"/dev/tcp/127.0.0.1/$1" || return 1
  printf 'GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' "$2" >&5
  local line
  read -r line <&5
  exec 5<&-
  echo "$line" | cut -d' ' -f2
}

# ---- a demo run stopped with SIGTERM ----

TAVO_RUN_NO_BUILD=1 TAVO_BUILD_DIR="$build" "$src/scripts/run.sh" --demo >"$caller/run.out" 2>&1 &
run=$!
window=""
for _ in $(seq 1 150); do
  for w in $(xdotool search --onlyvisible --name "Tavo" 2>/dev/null); do
    [[ "$caller_windows" == *" $w "* ]] || window="$w"
  done
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || fail "no client window"
work="$(ls -d "$TMPDIR"/tavo-demo-* 2>/dev/null | head -1)"
[ -n "$work" ] || fail "no demo folder under the caller's TMPDIR"
[ "$(stat -c %a "$work")" = 700 ] || fail "the demo folder is not private"
grep -q "demo@tavo.test" "$caller/run.out" || fail "the account is not printed"
port="$(sed -n 's|.*service: *http://127.0.0.1:\([0-9]*\)/v2.*|\1|p' "$caller/run.out")"
control="$(sed -n "s/^CONTROL //p" "$work/standin.out")"
[ "$(http_status "$port" /v2/auth/init)" = 200 ] || fail "the stand-in does not answer"
grep -q "api_url=http://127.0.0.1:$port/v2" "$work/data/Morvatex/Tavo/config.ini" ||
  fail "config.ini does not point at the stand-in"

# Sign in: the token goes to the demo's own keyring, never the caller's.
if [ -n "$window" ]; then
  xdotool windowactivate --sync "$window" 2>/dev/null
  sleep 0.5
  xdotool type --delay 5 "demo@tavo.test"
  xdotool key Tab
  xdotool type --delay 5 "demo"
  xdotool key Return
  signed=""
  for _ in $(seq 1 50); do
    exec 6<>"/dev/tcp/127.0.0.1/$control"
    printf 'GET /__control/log HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&6
    grep -q '"path":"/v2/auth/login"' <&6 && signed=1
    exec 6<&-
    [ -n "$signed" ] && break
    sleep 0.2
  done
  [ -n "$signed" ] || fail "the client did not sign in at the stand-in"
  sleep 1
fi

started="$(descendants "$run")"
echo "$started"
for name in node dbus-daemon gnome-keyring-d tavo; do
  echo "$started" | grep -q " $name" || fail "no $name among the script's processes"
done
kill -TERM "$run"
wait "$run"
rc=$?
[ "$rc" = 143 ] || fail "run.sh ended with $rc after SIGTERM"
sleep 0.3
while read -r pid name; do
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && fail "$name ($pid) is still running"
done <<<"$started"
[ ! -e "$work" ] || fail "$work is still there"

# ---- a demo run whose client ends on its own ----

TAVO_RUN_NO_BUILD=1 TAVO_BUILD_DIR="$build" timeout 60 "$src/scripts/run.sh" --demo --quit \
  >"$caller/run2.out" 2>&1
rc=$?
[ "$rc" = 0 ] || fail "run.sh --demo --quit ended with $rc"
[ -z "$(ls -d "$TMPDIR"/tavo-demo-* 2>/dev/null)" ] || fail "a demo folder is left"

# ---- the caller is as it was ----

kill -0 "$caller_tavo" 2>/dev/null || fail "the caller's Tavo has gone"
after="$(snapshot)"
[ "$before" = "$after" ] || {
  fail "the caller's home or keyring changed"
  diff <(echo "$before") <(echo "$after") >&2
}
"$build/tavo" --quit >/dev/null 2>&1
for _ in $(seq 1 100); do
  kill -0 "$caller_tavo" 2>/dev/null || break
  sleep 0.1
done
kill "$caller_tavo" 2>/dev/null
wait "$caller_tavo" 2>/dev/null

if [ $failures -gt 0 ]; then
  echo "--- run.sh output" >&2
  cat "$caller/run.out" >&2
  exit 1
fi
echo "PASS"
