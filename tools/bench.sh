#!/usr/bin/env bash
# Builds the benchmarks in a Release tree and runs them. Arguments go to every benchmark
# program (for example --benchmark_filter=Blend).
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$KOLVANE_ROOT"
tools/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVANE_TESTS=OFF \
  -DKOLVANE_BENCH=ON -DKOLVANE_GUI=OFF >/dev/null
cmake --build build/bench -j "$JOBS"
for b in build/bench/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
