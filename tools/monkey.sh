#!/usr/bin/env bash
# Runs the monkey (seeded random input to the whole sanitized program) for each seed given, each
# seed in a process of its own with an X server of its own, a few at once.
# Usage: tools/monkey.sh SEEDS EVENTS   e.g. tools/monkey.sh 7,99 3000
# Exits non-zero when any seed fails, after printing each failure's seed and event number;
# KOLVANE_MONKEY_SEED=<seed> KOLVANE_MONKEY_EVENTS=<event> replays one. MONKEY_AT_ONCE bounds
# how many run together (at most 4, fewer on a small machine); MONKEY_LOGS names the folder of
# the runs' logs.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$KOLVANE_ROOT"
if [ $# -ne 2 ] || ! [[ "$1" =~ ^[0-9]+(,[0-9]+)*$ ]] || ! [[ "$2" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: tools/monkey.sh SEEDS EVENTS (SEEDS a comma-separated list of numbers)" >&2
  exit 2
fi
IFS=, read -r -a seeds <<<"$1"
events=$2
tree=build/test
if [ ! -f "$tree/build.ninja" ]; then
  cmake -S . -B "$tree" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug -DKOLVANE_SANITIZE=ON -DKOLVANE_BENCH=ON -DKOLVANE_FUZZ=ON \
    -DKOLVANE_WERROR=ON >/dev/null
fi
cmake --build "$tree" -j "$(( JOBS < 4 ? JOBS : 4 ))" --target test_app_monkey
program=$tree/tests/app/whole/monkey/test_app_monkey
# Each run is the sanitized program and its X server: about two cores' worth.
cores=$(nproc)
at_once=${MONKEY_AT_ONCE:-$(( cores / 2 < 4 ? cores / 2 : 4 ))}
[ "$at_once" -lt 1 ] && at_once=1
logs=${MONKEY_LOGS:-$tree/monkey-logs}
mkdir -p "$logs"
started=$(date +%s)
run_seed() {
  local seed=$1 events=$2 program=$3 logs=$4
  if KOLVANE_MONKEY_SEED="$seed" KOLVANE_MONKEY_EVENTS="$events" "$program" \
    >"$logs/seed-$seed.log" 2>&1; then
    echo "monkey: seed $seed passed: $(grep -a '^monkey: seed' "$logs/seed-$seed.log" | tail -1)"
  else
    echo "monkey: seed $seed FAILED (log: $logs/seed-$seed.log)"
    return 1
  fi
}
export -f run_seed
status=0
printf '%s\n' "${seeds[@]}" |
  xargs -P "$at_once" -I{} bash -c 'run_seed "$@"' _ {} "$events" "$program" "$logs" || status=1
# Every failure with its seed and event number, as the monkey printed them.
for seed in "${seeds[@]}"; do
  grep -a -h '^monkey failure:' "$logs/seed-$seed.log" 2>/dev/null | sort -u || true
  if ! grep -a -q '^monkey failure:' "$logs/seed-$seed.log" 2>/dev/null &&
    grep -a -q '\[  FAILED  \]' "$logs/seed-$seed.log" 2>/dev/null; then
    echo "monkey failure: seed $seed, at the end: $(grep -a -m1 -B2 -A6 'Failure$' "$logs/seed-$seed.log" | tr '\n' ' ')"
  fi
done
echo "monkey: ${#seeds[@]} seeds of $events events in $(( $(date +%s) - started )) s, ${at_once} at once"
exit $status
