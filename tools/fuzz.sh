#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time from seeds that our
# own writers produce, with a fixed seed so a run is repeatable. Usage: tools/fuzz.sh [seconds-per-target] [target-name-filter]
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$KOLVANE_ROOT"
seconds=${1:-5}
filter=${2:-}
shopt -s nullglob
targets=(fuzz/fuzz_*.cpp)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets yet"
  exit 0
fi
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKOLVANE_FUZZ=ON -DKOLVANE_TESTS=OFF -DKOLVANE_GUI=OFF >/dev/null
cmake --build build/fuzz -j "$JOBS"
for src in "${targets[@]}"; do
  name=$(basename "$src" .cpp)
  [ -n "$filter" ] && [[ "$name" != *"$filter"* ]] && continue
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  echo "fuzz: $name for ${seconds}s"
  KOLVANE_FUZZ_SEED_DIR="$corpus" "build/fuzz/fuzz/$name" -max_total_time="$seconds" \
    -seed=1 -rss_limit_mb=2048 -print_final_stats=0 "$corpus" >"build/fuzz/$name.log" 2>&1 || {
    tail -40 "build/fuzz/$name.log"
    echo "fuzz: $name FAILED"
    exit 1
  }
  grep -E '^Done|#[0-9]+.*DONE' "build/fuzz/$name.log" | tail -1 || true
done
