#!/usr/bin/env bash
# Measures a cold build of everything the way a fresh CI machine sees it: a new build
# folder, no compiler cache, two jobs pinned to two CPUs. Prints the wall time and the
# CPU time (user+sys) of configure and build, and the slowest build steps.
# CPU time hardly moves when other work shares the machine; wall time does.
#
# Usage: scripts/build-time.sh [extra cmake arguments...]
#   TAVO_BUILD_TIME_CPUS  CPUs for taskset (default 0,1)
#   TAVO_BUILD_TIME_JOBS  ninja jobs (default 2)
#   TAVO_BUILD_TIME_KEEP  1 keeps the build folder (its path is printed)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cpus="${TAVO_BUILD_TIME_CPUS:-0,1}"
jobs="${TAVO_BUILD_TIME_JOBS:-2}"

"$root/scripts/setup.sh"

build="$(mktemp -d "$root/build-time.XXXXXX")"
if [ "${TAVO_BUILD_TIME_KEEP:-0}" != 1 ]; then
  trap 'rm -rf "$build"' EXIT
fi
log="$build/build-time.log"
times="$build/build-time.times"

export CCACHE_DISABLE=1
export TIMEFORMAT='%R %U %S'
pinned=(taskset -c "$cpus")

{ time "${pinned[@]}" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" \
    >>"$log" 2>&1; } 2>"$times.configure" || { tail -n 40 "$log"; exit 1; }
{ time "${pinned[@]}" cmake --build "$build" -- -j"$jobs" >>"$log" 2>&1; } 2>"$times.build" ||
  { tail -n 40 "$log"; exit 1; }

read -r c_real c_user c_sys <"$times.configure"
read -r b_real b_user b_sys <"$times.build"
awk -v cr="$c_real" -v cu="$c_user" -v cs="$c_sys" -v br="$b_real" -v bu="$b_user" -v bs="$b_sys" \
    -v cpus="$cpus" -v jobs="$jobs" 'BEGIN {
  printf "build-time: cold build, CPUs %s, -j%s, no ccache\n", cpus, jobs
  printf "  configure  wall %7.1f s   cpu %7.1f s (user %.1f + sys %.1f)\n", cr, cu + cs, cu, cs
  printf "  build      wall %7.1f s   cpu %7.1f s (user %.1f + sys %.1f)\n", br, bu + bs, bu, bs
  printf "  total      wall %7.1f s   cpu %7.1f s\n", cr + br, cu + cs + bu + bs
}'

# Step durations from ninja's log (wall time of each step while it ran). A step with
# several outputs is listed once per output: count it once.
awk -F'\t' 'NR > 1 && !seen[$1 FS $2 FS $5]++ {
  d = ($2 - $1) / 1000.0
  n_ = split($4, parts, "/"); last = parts[n_]
  if ($4 ~ /\.o$/) kind = "compile"
  else if ($4 ~ /_autogen\//) kind = "moc"
  else if ($4 ~ /\.gch$/) kind = "pch"
  else if ($4 ~ /\.(a|so)(\.[0-9.]+)?$/ || last !~ /\./) kind = "link"
  else kind = "other"
  sum[kind] += d; n[kind]++
  print d "\t" $4 > "/dev/stderr"
} END {
  for (k in sum) printf "  %-8s %4d steps, %7.1f s summed\n", k, n[k], sum[k]
}' "$build/.ninja_log" 2>"$build/steps.tsv"
echo "  slowest steps:"
# sed reads everything, so sort never meets a closed pipe under pipefail.
sort -rn "$build/steps.tsv" | sed -n 1,12p | awk -F'\t' '{ printf "    %6.1f s  %s\n", $1, $2 }'
if [ "${TAVO_BUILD_TIME_KEEP:-0}" = 1 ]; then echo "  build folder kept: $build"; fi
