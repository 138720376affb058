#!/usr/bin/env bash
# Cold start of the built program to its visible sign-in window, beside a minimal Qt
# widget program started the same way (same environment, fresh private home each time,
# runs taken in turns so both see the same load); prints every time, the medians and
# their ratio, by the clock and by the processor time the program had used when its
# window showed (steadier on a busy machine). Needs an X display (run it inside the private desktop of scripts/test.sh
# or any Xvfb) and the targets tavo and bench_minimalwindow.
# Usage: TAVO_BUILD_DIR=build scripts/bench_startup.sh [runs]
#        scripts/bench_startup.sh --instructions   (instructions run to the window, counted
#        by callgrind: the same on a busy machine; first start and a stored scale factor)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAVO_BUILD_DIR:-$root/build}"
exe="$build/tavo"
minimal="$build/bench_minimalwindow"
runs="${1:-10}"
instructions=0
if [ "$runs" = --instructions ]; then
  instructions=1
  runs=1
fi
for p in "$exe" "$minimal"; do
  if [ ! -x "$p" ]; then
    echo "bench_startup.sh: $p is not built (TAVO_BUILD_TARGETS=\"tavo bench_minimalwindow\" scripts/build.sh)" >&2
    exit 1
  fi
done

tick_ms=$((1000 / $(getconf CLK_TCK)))

time_start() { # program [arguments...]: "<clock ms> <processor ms>" from exec to its visible window
  local home start end pid cpu
  home="$(mktemp -d /tmp/tavo-bench-XXXXXX)"
  mkdir -m 700 "$home/runtime" "$home/tmp"
  start=$(date +%s%N)
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$home/none" "$@" &
  pid=$!
  until xdotool search --onlyvisible --pid "$pid" --name "Tavo" >/dev/null 2>&1; do sleep 0.005; done
  end=$(date +%s%N)
  # User and system time of all its threads so far (fields 14 and 15; the name in
  # field 2 has no blanks here).
  cpu=$(awk -v t="$tick_ms" '{print ($14 + $15) * t}' "/proc/$pid/stat")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  rm -rf "$home"
  echo "$(((end - start) / 1000000)) $cpu"
}

# Instructions from exec to the visible window: callgrind dumps its counts when the
# window shows. Arguments: "seeded" (a stored scale factor) or "fresh", then the program.
count_start() {
  local home pid out seeded="$1"
  shift
  home="$(mktemp -d /tmp/tavo-bench-XXXXXX)"
  mkdir -m 700 "$home/runtime" "$home/tmp"
  if [ "$seeded" = seeded ]; then
    mkdir -p "$home/.config/Morvatex"
    printf '[AppSettings]\nscaleFactor=100\n' >"$home/.config/Morvatex/Tavo.conf"
  fi
  out="$home/callgrind.out"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$home/none" \
    valgrind --tool=callgrind --trace-children=no --child-silent-after-fork=yes \
    --callgrind-out-file="$out" "$@" >"$home/valgrind.log" 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --pid "$pid" --name "Tavo" >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null; then
      # valgrind stops on instructions some libraries probe at load time.
      echo "bench_startup.sh: $* ended under callgrind:" >&2
      grep -m1 -A2 "Illegal\|Process terminating" "$home/valgrind.log" >&2 || true
      rm -rf "$home"
      echo 0
      return
    fi
    sleep 0.05
  done
  TMPDIR="$home/tmp" callgrind_control -d "$pid" >/dev/null 2>&1
  until [ -s "$out.1" ]; do sleep 0.05; done
  sleep 0.2
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  awk '/^summary:/ {print $2; exit}' "$out.1"
  rm -rf "$home"
}

if [ "$instructions" = 1 ]; then
  minimal_ir="$(count_start fresh "$minimal")"
  for mode in fresh seeded; do
    ir="$(count_start "$mode" "$exe" --main-process)"
    [ "$ir" = 0 ] && continue
    awk -v t="$ir" -v m="$minimal_ir" -v mode="$mode" 'BEGIN {
      printf "instructions to the sign-in window (%s): %d, minimal %d, ratio %.2f\n",
        (mode == "fresh" ? "first start" : "scale factor stored"), t, m, t / m }'
  done
  exit 0
fi

median() {
  printf '%s\n' "$@" | sort -n |
    awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'
}

tavo_times=()
tavo_cpu=()
minimal_times=()
minimal_cpu=()
for _ in $(seq 1 "$runs"); do
  read -r ms cpu < <(time_start "$exe" --main-process)
  tavo_times+=("$ms")
  tavo_cpu+=("$cpu")
  read -r ms cpu < <(time_start "$minimal")
  minimal_times+=("$ms")
  minimal_cpu+=("$cpu")
done
report() { # label, program's values..., "--", minimal's values...
  local label="$1" t m
  shift
  local own=() other=()
  while [ "$1" != -- ]; do own+=("$1"); shift; done
  shift
  other=("$@")
  t="$(median "${own[@]}")"
  m="$(median "${other[@]}")"
  echo "$label (ms): ${own[*]}"
  echo "  minimal Qt widget window: ${other[*]}"
  awk -v t="$t" -v m="$m" 'BEGIN {printf "  median: %s ms, minimal %s ms, ratio %.2f\n", t, m, t / m}'
}
report "start to visible sign-in window" "${tavo_times[@]}" -- "${minimal_times[@]}"
report "processor time to the window" "${tavo_cpu[@]}" -- "${minimal_cpu[@]}"
