#!/usr/bin/env bash
# What each test program of a built tree costs: every program run whole (no shards), its CPU
# seconds (user + system, children included) and wall seconds, and each case's CPU and wall
# milliseconds from the programs' own listener (KOLVANE_CASE_CPU). Programs run four at a time,
# each display program under an X server of its own.
# Usage: tools/test_cost.sh [build tree] [out folder] [program name pattern]
set -euo pipefail
tree=${1:-build/test}
out=${2:-build/test-cost}
pattern=${3:-}
mkdir -p "$out"
rm -f "$out"/*.cases "$out"/*.time
run_one() {
  local program=$1 out=$2 name
  name=$(basename "$program")
  local wrap=()
  case "$program" in */gui/* | *_gui | *_wayland) wrap=(xvfb-run -a -s "-screen 0 1920x1080x24") ;; esac
  (cd "$(dirname "$program")" &&
    KOLVANE_CASE_CPU="$out/$name.cases" "${wrap[@]}" /usr/bin/time -f "%U %S %e %x" -o "$out/$name.time" \
      "./$name" > "$out/$name.log" 2>&1) || true
}
export -f run_one
out=$(cd "$out" && pwd)
# Programs only: a copy kept beside one under another name (test_x.old) is no program of the tree.
find "$tree/tests" -type f -regex '.*/test_[a-z0-9_]*' -perm -u+x | grep -- "$pattern" | sort |
  xargs -P 4 -I{} bash -c 'run_one "$@"' _ {} "$out"
printf '%-34s %9s %9s %9s %6s %s\n' program cpu_s wall_s cases_cpu cases status
for t in "$out"/*.time; do
  name=$(basename "$t" .time)
  read -r user sys wall status < <(tail -1 "$t")
  cases=$(awk '{c += $2} END {printf "%.1f %d", c / 1000, NR}' "$out/$name.cases" 2>/dev/null || echo "0 0")
  printf '%-34s %9.1f %9.1f %9s %6s %s\n' "$name" "$(echo "$user + $sys" | bc)" "$wall" ${cases} "$status"
done | sort -k2 -n -r
echo "costliest cases (cpu ms, wall ms):"
for f in "$out"/*.cases; do sed "s|^|$(basename "$f" .cases) |" "$f"; done | sort -k3 -n -r | head -25
