#!/bin/sh
# Runs a command in a private D-Bus session with an unlocked gnome-keyring.
# Usage: with-keyring.sh <keyring home> <command> [args...]
# The keyring files live in <keyring home>, so a later run finds the same secrets.
keyring_home="$1"
shift
exec dbus-run-session -- sh -c '
  home="$1"; shift
  eval "$(echo -n test | HOME="$home" gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" >/dev/null
  "$@"
  rc=$?
  exit $rc
' with-keyring "$keyring_home" "$@"
