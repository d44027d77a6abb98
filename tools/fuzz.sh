#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time from seeds that our
# own writers produce, with a fixed seed so a run is repeatable.
# Usage: tools/fuzz.sh [--build | --run] [seconds-per-target] [target-name-filter]
# --build only builds the tree, --run only runs what is built. KOLVANE_FUZZ_TREE names a tree that
# has the targets already: the test command builds them in its own test tree.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$KOLVANE_ROOT"
step=all
case "${1:-}" in
  --build | --run)
    step=${1#--}
    shift
    ;;
esac
tree=${KOLVANE_FUZZ_TREE:-build/fuzz}
seconds=${1:-5}
filter=${2:-}
shopt -s nullglob
targets=(fuzz/fuzz_*.cpp)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets yet"
  exit 0
fi
if [ "$step" != run ]; then
  if [ "$tree" != build/fuzz ]; then
    echo "fuzz: --run only, with KOLVANE_FUZZ_TREE=$tree" >&2
    exit 2
  fi
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DKOLVANE_FUZZ=ON -DKOLVANE_TESTS=OFF -DKOLVANE_GUI=OFF >/dev/null
  cmake --build build/fuzz -j "$JOBS"
fi
[ "$step" = build ] && exit 0
# One target's bounded run; its log is printed only when it fails.
run_target() {
  local name=$1 seconds=$2
  local corpus="$tree/fuzz/corpus/$name"
  mkdir -p "$corpus"
  if ! KOLVANE_FUZZ_SEED_DIR="$corpus" "$tree/fuzz/$name" -max_total_time="$seconds" \
    -seed=1 -rss_limit_mb=2048 -print_final_stats=0 -artifact_prefix="$tree/fuzz/$name-" \
    "$corpus" >"$tree/fuzz/$name.log" 2>&1; then
    tail -40 "$tree/fuzz/$name.log"
    echo "fuzz: $name FAILED"
    return 1
  fi
  echo "fuzz: $name for ${seconds}s: $(grep -E '^Done|#[0-9]+.*DONE' "$tree/fuzz/$name.log" | tail -1)"
}
export -f run_target
export tree
names=()
for src in "${targets[@]}"; do
  name=$(basename "$src" .cpp)
  [ -n "$filter" ] && [[ "$name" != *"$filter"* ]] && continue
  names+=("$name")
done
# Targets are single-threaded and bounded by time, so they run side by side: on a 2-core machine
# the stage's wall time halves. Each keeps its fixed seed, so a run stays repeatable.
[ ${#names[@]} -eq 0 ] && exit 0
printf '%s\n' "${names[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_target "$1" "$2"' _ {} "$seconds" ||
  { echo "fuzz: a target failed"; exit 1; }
