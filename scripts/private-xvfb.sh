# shellcheck shell=sh
# Sourced by scripts/test.sh and tests/support/with-xvfb.sh (POSIX sh, safe under set -eu).
#
# start_private_xvfb <first> <limit> <width>x<height> <log> [server options...]
# Starts Xvfb on the first free display number from <first> up to <limit> (not included)
# and sets display and xvfb_pid; returns 1 when no number was free. Another run may take
# the same number at the same moment: our server then exits, perhaps only after the other
# one answers, so a number counts as ours only when its lock names our server.
start_private_xvfb() {
  display="$1"
  _xvfb_limit="$2"
  _xvfb_size="$3"
  _xvfb_log="$4"
  shift 4
  xvfb_pid=""
  while [ "$display" -lt "$_xvfb_limit" ]; do
    if [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; then
      display=$((display + 1))
      continue
    fi
    setsid Xvfb ":$display" -screen 0 "${_xvfb_size}x24" -nolisten tcp -noreset "$@" \
      >"$_xvfb_log" 2>&1 &
    xvfb_pid=$!
    _xvfb_i=0
    while [ "$_xvfb_i" -lt 100 ] && kill -0 "$xvfb_pid" 2>/dev/null &&
      ! xdpyinfo -display ":$display" >/dev/null 2>&1; do
      _xvfb_i=$((_xvfb_i + 1))
      sleep 0.1
    done
    sleep 0.2
    _xvfb_owner="$(tr -d ' \n' <"/tmp/.X$display-lock" 2>/dev/null || true)"
    if [ "$_xvfb_owner" = "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null &&
      xdpyinfo -display ":$display" >/dev/null 2>&1; then
      return 0
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    display=$((display + 1))
  done
  return 1
}
