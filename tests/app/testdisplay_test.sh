#!/usr/bin/env bash
# Two test runs that choose their X display at the same moment get one each: the display
# choice that scripts/test.sh and tests/support/with-xvfb.sh share runs twice at once, three
# rounds; each copy must end with a server of its own, alive, on a number the other did not
# take.
# Usage: testdisplay_test.sh <source dir> [file defining start_private_xvfb]
set -uo pipefail
src="$1"
choice="${2:-$src/scripts/private-xvfb.sh}"
work="$(mktemp -d "${TMPDIR:-/tmp}/tavo-testdisplay-XXXXXX")"
trap 'rm -rf "$work"' EXIT

cat >"$work/copy.sh" <<SCRIPT
#!/usr/bin/env bash
set -euo pipefail
run_dir="\$(mktemp -d "$work/run-XXXXXX")"
xvfb_pid=""
while [ ! -e "\$1" ]; do sleep 0.01; done
. "$choice"
start_private_xvfb 99 180 640x480 "\$run_dir/xvfb.log"
export DISPLAY=":\$display"
alive=no
kill -0 "\$xvfb_pid" 2>/dev/null && xdpyinfo >/dev/null 2>&1 && alive=yes
owner="\$(tr -d ' \n' <"/tmp/.X\$display-lock" 2>/dev/null || true)"
echo "\$display \$alive \$([ "\$owner" = "\$xvfb_pid" ] && echo own || echo other)" >"\$2"
# Both copies hold their servers until both have looked.
while [ ! -e "\$3" ]; do sleep 0.05; done
kill "\$xvfb_pid" 2>/dev/null || true
wait "\$xvfb_pid" 2>/dev/null || true
SCRIPT
chmod +x "$work/copy.sh"

failures=0
for round in 1 2 3; do
  go="$work/go-$round"
  done_mark="$work/done-$round"
  "$work/copy.sh" "$go" "$work/a-$round" "$done_mark" &
  a=$!
  "$work/copy.sh" "$go" "$work/b-$round" "$done_mark" &
  b=$!
  sleep 0.3
  touch "$go"
  for _ in $(seq 1 300); do
    [ -s "$work/a-$round" ] && [ -s "$work/b-$round" ] && break
    sleep 0.1
  done
  touch "$done_mark"
  wait "$a" "$b"
  read -r da aa oa <"$work/a-$round" 2>/dev/null || da=""
  read -r db ab ob <"$work/b-$round" 2>/dev/null || db=""
  echo "round $round: ${da:-none} ${aa:-} ${oa:-}, ${db:-none} ${ab:-} ${ob:-}"
  if [ -z "$da" ] || [ -z "$db" ] || [ "$da" = "$db" ] || [ "$aa" != yes ] ||
    [ "$ab" != yes ] || [ "$oa" != own ] || [ "$ob" != own ]; then
    echo "FAIL: round $round: the two runs did not each get a display of their own" >&2
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
