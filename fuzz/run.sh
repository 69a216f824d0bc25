#!/usr/bin/env bash
# Builds the fuzz configuration and runs each fuzz target for the given number
# of seconds, then replays its seed corpus. Exits non-zero on any finding.
#
#   fuzz/run.sh <seconds> [target...]     (default: every fuzz/fuzz_*.cpp)
#   FUZZ_SEED=<n> fuzz/run.sh ...          (repeatable run with a fixed seed)
#
# Findings are written to build/fuzz/artifacts/; inputs the fuzzer found
# interesting go to build/fuzz/corpus/<target>/ (kept between runs, never
# committed). See docs/fuzzing.md.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 <seconds> [target...]" >&2
  exit 2
fi
seconds=$1
shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

# clang, its fuzzer runtime and Ninja, only those that are missing.
packages=(clang libclang-rt-dev ninja-build)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

build=build/fuzz
# As in scripts/test.sh: Ninja when the folder is new.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVIO_FUZZ=ON -DKAVIO_TESTS=OFF
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Rule texts run to 3998 bytes; one input may take at most 10 s.
fuzz_options=(-timeout=10 -rss_limit_mb=2048 -max_len=4200 -print_final_stats=1)
# A fixed seed (FUZZ_SEED) makes a short run repeatable, as CI wants it.
if [ -n "${FUZZ_SEED:-}" ]; then fuzz_options+=(-seed="$FUZZ_SEED"); fi

# One target's run and the replay of its seeds; its output goes to its log.
fuzz_target() {
  local target=$1
  local binary=$build/fuzz/$target
  local seeds=fuzz/corpus/$target
  local work=$build/corpus/$target
  local artifacts=$build/artifacts/$target
  mkdir -p "$work" "$artifacts"
  # The connectivity file's inputs are patch lists over a file of many
  # blocks: libFuzzer's length control would hold them to a few bytes
  # (no deeper than the header) for the whole of a short run.
  local target_options=()
  if [ "$target" = fuzz_conn_file ]; then target_options=(-len_control=0 -max_len=512); fi
  echo "== $target: fuzzing for ${seconds}s"
  if ! "$binary" "${fuzz_options[@]}" "${target_options[@]}" -max_total_time="$seconds" -artifact_prefix="$artifacts/" "$work" "$seeds"; then
    echo "!! $target: finding in $artifacts/"
    return 1
  fi
  echo "== $target: replaying $seeds"
  if ! "$binary" "${fuzz_options[@]}" "${target_options[@]}" "$seeds"/*; then
    echo "!! $target: a seed of $seeds fails"
    return 1
  fi
}

# Targets run side by side, one per core; each one's log is printed when it ends.
logs=$build/logs
mkdir -p "$logs"
rm -f "$logs"/*.status
parallel=$(nproc)
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  ( if fuzz_target "$target" >"$logs/$target.log" 2>&1; then echo passed >"$logs/$target.status"; else echo failed >"$logs/$target.status"; fi
    tail -n 15 "$logs/$target.log" ) &
  running=$((running + 1))
done
wait

passed=0
failed=0
for target in "${targets[@]}"; do
  if [ "$(cat "$logs/$target.status" 2>/dev/null)" = passed ]; then
    passed=$((passed + 1))
  else
    echo "!! $target failed; its log: $logs/$target.log" >&2
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
