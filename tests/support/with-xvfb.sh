#!/bin/sh
# Runs a command on a private X server of the given size, started here and stopped
# after the command, whatever its result.
# Usage: with-xvfb.sh <width>x<height> <command> [args...]
# TAVO_XVFB_ARGS adds options of the server (for example "-extension RECORD").
# TAVO_XVFB_TRAY=1 also starts a panel with a system tray on it, as scripts/test.sh's
# own X server has.
size="$1"
shift
xvfb_pid=""
tray_pid=""
trap '[ -n "$tray_pid" ] && kill "$tray_pid" 2>/dev/null; [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; wait 2>/dev/null' EXIT INT TERM
# shellcheck source=scripts/private-xvfb.sh
. "$(dirname "$0")/../../scripts/private-xvfb.sh"
# shellcheck disable=SC2086
if ! start_private_xvfb 180 260 "$size" /dev/null ${TAVO_XVFB_ARGS:-}; then
  echo "with-xvfb.sh: no X server started" >&2
  exit 1
fi
if [ "${TAVO_XVFB_TRAY:-}" = 1 ]; then
  DISPLAY=":$display" setsid trayer --edge top --align right --widthtype pixel --width 200 \
    --height 24 --SetDockType false --transparent false >/dev/null 2>&1 &
  tray_pid=$!
  i=0
  while [ "$i" -lt 50 ] &&
    ! DISPLAY=":$display" xdotool search --classname trayer >/dev/null 2>&1; do
    i=$((i + 1))
    sleep 0.1
  done
fi
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@"
exit $?
