#!/bin/sh
# Runs a command on a private X server of the given size, started here and stopped
# after the command, whatever its result.
# Usage: with-xvfb.sh <width>x<height> <command> [args...]
# TAVO_XVFB_ARGS adds options of the server (for example "-extension RECORD").
# TAVO_XVFB_TRAY=1 also starts a panel with a system tray on it, as scripts/test.sh's
# own X server has.
size="$1"
shift
display=180
xvfb_pid=""
tray_pid=""
trap '[ -n "$tray_pid" ] && kill "$tray_pid" 2>/dev/null; [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; wait 2>/dev/null' EXIT INT TERM
while [ "$display" -lt 260 ]; do
  if [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; then
    display=$((display + 1))
    continue
  fi
  # shellcheck disable=SC2086
  setsid Xvfb ":$display" -screen 0 "${size}x24" -nolisten tcp -noreset ${TAVO_XVFB_ARGS:-} >/dev/null 2>&1 &
  xvfb_pid=$!
  i=0
  while kill -0 "$xvfb_pid" 2>/dev/null && [ "$i" -lt 100 ] &&
    ! xdpyinfo -display ":$display" >/dev/null 2>&1; do
    i=$((i + 1))
    sleep 0.1
  done
  # Another run may have taken the number at the same moment: ours then exits, perhaps
  # only after the other server already answers, so the lock must name our server.
  sleep 0.2
  owner="$(tr -d ' \n' <"/tmp/.X$display-lock" 2>/dev/null)"
  if [ "$owner" = "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null &&
    xdpyinfo -display ":$display" >/dev/null 2>&1; then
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
  fi
  kill "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
  display=$((display + 1))
done
echo "with-xvfb.sh: no X server started" >&2
exit 1
