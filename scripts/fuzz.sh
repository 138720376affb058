#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer) in build-fuzz/ and runs
# each for a while. Usage: scripts/fuzz.sh [seconds per target, default 60] [target...]
# Findings land in build-fuzz/findings/<target>/; the committed corpus is only read.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAVO_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-60}"
shift || true

TAVO_SETUP_TESTS=1 "$root/scripts/setup.sh"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAVO_FUZZERS=ON \
    -DCMAKE_C_FLAGS="-fsanitize=address,fuzzer-no-link" \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,fuzzer-no-link" >/dev/null
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/tests/fuzz/*.cmake; do
    while read -r t; do targets+=("fuzz_$t"); done < <(grep -o 'tavo_fuzz_target([a-z_]*' "$f" | sed 's/tavo_fuzz_target(//')
  done
fi

build_args=()
for t in "${targets[@]}"; do build_args+=(--target "$t"); done
cmake --build "$build" "${build_args[@]}" -- -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
rc=0
for t in "${targets[@]}"; do
  name="${t#fuzz_}"
  work="$build/findings/$name"
  mkdir -p "$work/corpus"
  cp -n "$root/tests/fuzz/corpus/$name"/* "$work/corpus/" 2>/dev/null || true
  # A target's MAX_LEN in its tavo_fuzz_target call, else libFuzzer's default.
  limits=()
  max_len="$(grep -h -A8 "tavo_fuzz_target($name\b" "$root"/tests/fuzz/*.cmake | grep -o 'MAX_LEN [0-9]*' | head -n1 | cut -d' ' -f2 || true)"
  [ -n "$max_len" ] && limits+=(-max_len="$max_len")
  echo "fuzz.sh: $t for ${seconds}s ${limits[*]:-}"
  (cd "$work" && "$build/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
      "${limits[@]}" -artifact_prefix="$work/" "$work/corpus") || rc=1
done
exit $rc
