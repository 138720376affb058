#!/bin/sh
# Runs a command with a session bus and an unlocked gnome-keyring of its own, both in the
# caller's process group, as a desktop session holds them: a signal to the group ends the
# bus too. The command takes this shell's place (same process id).
# Usage: with-own-bus.sh <keyring home> <command> [args...]
set -eu
keyring_home="$1"
shift
mkdir -p "$keyring_home"
address_file="$keyring_home/bus-address"
rm -f "$address_file"
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$address_file" 2>/dev/null &
bus_pid=$!
waited=0
while [ ! -s "$address_file" ]; do
  waited=$((waited + 1))
  [ "$waited" -le 400 ] || { echo "with-own-bus.sh: the bus did not start" >&2; exit 1; }
  sleep 0.05
done
DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$address_file")"
export DBUS_SESSION_BUS_ADDRESS
echo -n test | HOME="$keyring_home" gnome-keyring-daemon --foreground --unlock \
  --components=secrets >/dev/null 2>&1 &
keyring_pid=$!
# Ready once the keyring owns its name; before that the bus would start a locked one.
waited=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
  org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
  grep -q "boolean true"; do
  waited=$((waited + 1))
  [ "$waited" -le 400 ] || { echo "with-own-bus.sh: the keyring did not start" >&2; exit 1; }
  sleep 0.05
done
# Whatever ends the command (a test killed at its time limit too), the bus and the keyring
# go with it; a signal to the group ends this watch as well.
(
  while kill -0 "$$" 2>/dev/null; do sleep 1; done
  kill "$keyring_pid" "$bus_pid" 2>/dev/null
) &
exec "$@"
