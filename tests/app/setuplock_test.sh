#!/usr/bin/env bash
# scripts/setup.sh while another process holds a package lock: it says so, waits and
# goes on once the lock is free, or ends with a message after its bound. A copy of the
# script runs (no npm work beside it) with a missing package and a fake apt-get that
# only records its calls; the real lock files are held for a few seconds at most,
# each until the set-up says it waits for it.
# Usage: setuplock_test.sh <source dir>
set -uo pipefail
src="$1"
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: holding the package locks needs root"
  exit 77
fi

# The package locks are the machine's: a second run of this test (another suite on the
# same machine) waits for this one to end.
exec 8>/run/lock/tavo-setuplock-test.lock
flock 8

work="$(mktemp -d "${TMPDIR:-/tmp}/tavo-setuplock-XXXXXX")"
holder=""
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null && wait "$holder" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

mkdir -p "$work/root/scripts"
cp "$src/scripts/setup.sh" "$work/root/scripts/"
cat >"$work/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "$(date +%s.%N) $*" >>"$FAKE_APT_LOG"
EOF
chmod +x "$work/apt-get"

# Holds a lock of the given kind on the file for `seconds`; returns once it is held.
hold() { # kind file seconds
  local kind="$1" file="$2" seconds="$3"
  if [ "$kind" = flock ]; then
    # The lock belongs to the subshell's descriptor, which the sleep keeps: killing
    # the one process frees it.
    (
      exec 9<>"$file"
      flock -x 9
      exec sleep "$seconds"
    ) &
  else
    # fcntl, as apt and dpkg take it
    python3 -c 'import fcntl, sys, time
f = open(sys.argv[1], "r+")
fcntl.lockf(f, fcntl.LOCK_EX)
time.sleep(float(sys.argv[2]))' "$file" "$seconds" &
  fi
  holder=$!
  local ino
  ino="$(stat -L -c %i "$file")"
  for _ in $(seq 1 100); do
    grep -q ":$ino " /proc/locks && return 0
    sleep 0.05
  done
  fail "could not take the lock on $file"
}

released() { # the time the holder ended
  wait "$holder" 2>/dev/null
  holder=""
  date +%s.%N
}

setup() { # lock wait, output file
  TAVO_SETUP_PACKAGES="tavo-setup-test-no-such-package" TAVO_SETUP_APT="$work/apt-get" \
    TAVO_SETUP_LOCK_WAIT="$1" FAKE_APT_LOG="$work/apt.log" \
    "$work/root/scripts/setup.sh" >"$2" 2>&1
}

# ---- a lock of either kind, freed while the set-up waits ----
for kind in flock fcntl; do
  for file in /var/lib/dpkg/lock-frontend /var/lib/apt/lists/lock; do
    : >"$work/apt.log"
    # Held until the set-up says it waits (a loaded machine takes seconds to get there).
    hold "$kind" "$file" 300
    start=$(date +%s.%N)
    setup 300 "$work/out" &
    run=$!
    for _ in $(seq 1 1200); do
      grep -q "waiting for it" "$work/out" && break
      kill -0 "$run" 2>/dev/null || break
      sleep 0.1
    done
    sleep 1
    kill "$holder" 2>/dev/null
    wait "$holder" 2>/dev/null
    holder=""
    end_of_lock="$(date +%s.%N)"
    wait "$run"
    rc=$?
    [ "$rc" = 0 ] || fail "$kind on $file: the set-up ended with $rc"
    grep -q "waiting for it" "$work/out" || fail "$kind on $file: no waiting message"
    grep -q "package lock is free, going on" "$work/out" || fail "$kind on $file: no going-on message"
    [ "$(wc -l <"$work/apt.log")" = 2 ] || fail "$kind on $file: apt-get ran $(wc -l <"$work/apt.log") times"
    first="$(head -1 "$work/apt.log" | cut -d' ' -f1)"
    awk -v a="$first" -v b="$end_of_lock" 'BEGIN { exit !(a >= b) }' ||
      fail "$kind on $file: apt-get ran at $first, before the lock was freed at $end_of_lock"
    grep -q -- "-o DPkg::Lock::Timeout=[0-9]* update" "$work/apt.log" || fail "$kind on $file: update call"
    grep -q -- "-o DPkg::Lock::Timeout=[0-9]* install .*tavo-setup-test-no-such-package" "$work/apt.log" ||
      fail "$kind on $file: install call"
    echo "$kind on $file: waited $(awk -v a="$start" -v b="$first" 'BEGIN { printf "%.1f", b - a }') s"
  done
done

# ---- a lock held past the bound: a clear message, nothing installed ----
# What a set-up takes here without waiting, on this machine and its load.
: >"$work/apt.log"
start=$SECONDS
setup 30 "$work/out" || fail "the set-up without a lock failed"
base=$((SECONDS - start))
: >"$work/apt.log"
# Held far longer than the set-up may take; ended as soon as the set-up has given up.
hold fcntl /var/lib/dpkg/lock-frontend 300
start=$SECONDS
setup 2 "$work/out"
rc=$?
took=$((SECONDS - start))
kill "$holder" 2>/dev/null
released >/dev/null
[ "$rc" != 0 ] || fail "the set-up went on although the lock stayed held"
grep -q "still held by process [0-9]* (python3) after 2 s" "$work/out" ||
  fail "no message naming the holder and the bound"
[ "$took" -le $((2 + 2 * base + 4)) ] ||
  fail "the set-up waited $took s for a bound of 2 s (it takes $base s without a lock)"
[ ! -s "$work/apt.log" ] || fail "apt-get ran while the lock was held"

# ---- no lock: no wait ----
: >"$work/apt.log"
setup 30 "$work/out" || fail "the set-up without a lock failed"
grep -q "waiting" "$work/out" && fail "the set-up waited without a lock"
[ "$(wc -l <"$work/apt.log")" = 2 ] || fail "apt-get did not run without a lock"

# ---- nothing missing: apt-get is not run, the locks are not looked at ----
: >"$work/apt.log"
hold flock /var/lib/dpkg/lock-frontend 5
TAVO_SETUP_PACKAGES="bash" TAVO_SETUP_APT="$work/apt-get" FAKE_APT_LOG="$work/apt.log" \
  "$work/root/scripts/setup.sh" >"$work/out" 2>&1 || fail "the set-up with nothing missing failed"
kill "$holder" 2>/dev/null
released >/dev/null
[ ! -s "$work/apt.log" ] || fail "apt-get ran with nothing missing"
grep -q "waiting" "$work/out" && fail "the set-up waited with nothing missing"

if [ $failures -gt 0 ]; then
  echo "--- last output" >&2
  cat "$work/out" >&2
  exit 1
fi
echo "PASS"
