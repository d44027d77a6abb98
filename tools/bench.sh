#!/usr/bin/env bash
# Builds the benchmarks in a Release tree and runs them. Arguments go to every benchmark
# program (for example --benchmark_filter=Blend). The tree builds the program with its GTK
# backend, which bench_startup starts on an X server of its own (Xvfb); every other benchmark
# runs without a display, as the headless platform.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$KOLVANE_ROOT"
tools/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVANE_TESTS=OFF \
  -DKOLVANE_BENCH=ON -DKOLVANE_GUI=ON >/dev/null
cmake --build build/bench -j "$JOBS"
for b in build/bench/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  if [ "$(basename "$b")" = bench_startup ]; then
    command -v Xvfb >/dev/null || { echo "bench_startup needs Xvfb" >&2; exit 1; }
    "$b" "$@"
  else
    env -u DISPLAY -u WAYLAND_DISPLAY KOLVANE_PLATFORM=headless "$b" "$@"
  fi
done
