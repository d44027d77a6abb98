# Sourced by tools/test.sh: the wall and CPU time of each stage and the compiler cache's hit rate,
# printed as the last line of every run so each CI log shows how much of its budget the run took,
# and whether the cache was cold or warm (a run's cost differs fivefold between the two).
# CPU time is what a 2-core machine pays whatever else runs beside us; wall time is what CI waits.
mkdir -p "$KOLVANE_ROOT/build"
export CCACHE_STATSLOG="$KOLVANE_ROOT/build/ccache-stats.log"
: >"$CCACHE_STATSLOG"
budget_dir="$KOLVANE_ROOT/build/budget"
rm -rf "$budget_dir"
mkdir -p "$budget_dir"
budget_names=()
budget_walls=()
budget_ticks=()
budget_starts=()
budget_open=""
budget_mark=0
budget_opened=""
budget_start=$EPOCHREALTIME

# User and system time of a shell's finished children (and, with "all", its own), in clock ticks.
budget_now() {
  local stat
  stat=$(</proc/${1:-$$}/stat)
  set -- ${stat##*) } "${2:-}"
  if [ "${@: -1}" = all ]; then
    echo $((${12} + ${13} + ${14} + ${15}))
  else
    echo $((${14} + ${15}))
  fi
}

# Microseconds between two $EPOCHREALTIME readings.
budget_us() {
  local a=${1/[.,]/} b=${2/[.,]/}
  echo $((10#$b - 10#$a))
}

budget_stage() {
  local now
  now=$(budget_now)
  if [ -n "$budget_open" ]; then
    budget_names+=("$budget_open")
    budget_walls+=("$(budget_us "$budget_opened" "$EPOCHREALTIME")")
    budget_ticks+=($((now - budget_mark)))
    budget_starts+=("${budget_opened/[.,]/}")
  fi
  budget_open=$1
  budget_mark=$now
  budget_opened=$EPOCHREALTIME
}

# budget_spawn <name> <command...>: runs a stage beside the current one, in a process group of
# its own (budget_pid) so budget_cancel can stop it whole. Its times are its own subshell's.
budget_spawn() {
  local name=$1 file
  shift
  file="$budget_dir/${#budget_names[@]}.$RANDOM"
  set -m
  (
    set +m
    me=$BASHPID
    opened=$EPOCHREALTIME
    status=0
    "$@" || status=$?
    printf '%s\n%s\n%s\n%s\n%s\n' "$name" "$(budget_us "$opened" "$EPOCHREALTIME")" \
      "$(budget_now "$me" all)" "$status" "${EPOCHREALTIME/[.,]/}" >"$file"
    exit "$status"
  ) &
  budget_pid=$!
  set +m
  budget_spawned="$file"
}

# budget_join: waits for the spawned stage and books it; returns its status.
budget_join() {
  local status=0 lines
  wait "$budget_pid" || status=$?
  if [ -s "$budget_spawned" ]; then
    mapfile -t lines <"$budget_spawned"
    budget_names+=("${lines[0]} (beside)")
    budget_walls+=("${lines[1]}")
    budget_ticks+=("${lines[2]}")
    budget_starts+=("")
    # The shell counts the subshell's time as its own children's once it has reaped it, which
    # is when it ended: keep it out of the stage that was open then.
    budget_unbook "${lines[4]}" "${lines[2]}"
  fi
  budget_pid=""
  return "$status"
}

# budget_unbook <end, microseconds> <ticks>: takes the ticks off the stage open at that time.
budget_unbook() {
  local i
  if [ -z "$budget_opened" ] || [ "$1" -ge "${budget_opened/[.,]/}" ]; then
    budget_mark=$((budget_mark + $2))
    return
  fi
  for ((i = ${#budget_starts[@]} - 1; i >= 0; i--)); do
    if [ -n "${budget_starts[$i]}" ] && [ "$1" -ge "${budget_starts[$i]}" ]; then
      budget_ticks[i]=$((budget_ticks[i] - $2))
      return
    fi
  done
}

# budget_cancel: stops the spawned stage (its whole process group) and books what it used.
budget_cancel() {
  kill -TERM -- "-$budget_pid" 2>/dev/null || true
  budget_join || true
}

# budget_longest <tree>: books the test program (a shard of one) that ran longest in the tree's
# last ctest run, so a slow one is seen the day it lands.
budget_longest=()
budget_longest() {
  local found
  found=$(awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 }
    /^Test time = / && $4 + 0 > best { best = $4 + 0; worst = name }
    END { if (worst != "") printf "%s %.1f min", worst, best / 60 }' \
    "$1/Testing/Temporary/LastTest.log" 2>/dev/null || true)
  [ -n "$found" ] && budget_longest+=("$(basename "$1") $found")
  return 0
}

budget_summary() {
  local hz line="" total=0 i hits misses weather
  # An interrupted run leaves no stage running behind it.
  if [ -n "${budget_pid:-}" ] && kill -0 "$budget_pid" 2>/dev/null; then
    budget_cancel
  fi
  [[ "$budget_open" == done* ]] && budget_open=""
  budget_stage ""
  hz=$(getconf CLK_TCK)
  for i in "${!budget_names[@]}"; do
    line+="${budget_names[$i]} $(budget_min "${budget_walls[$i]}" 1000000)/"
    line+="$(budget_min "${budget_ticks[$i]}" "$hz"); "
    total=$((total + budget_ticks[i]))
  done
  hits=$(grep -cE '^(direct|preprocessed)_cache_hit$' "$CCACHE_STATSLOG" || true)
  misses=$(grep -cx cache_miss "$CCACHE_STATSLOG" || true)
  # Cold: most units compiled afresh; warm: most taken from the cache. Even from an empty cache
  # a quarter of the lookups hit, the run tree's and the sources two programs share.
  if [ $((hits + misses)) -eq 0 ]; then
    weather="compiler cache unused"
  else
    i=$((100 * hits / (hits + misses)))
    if [ "$i" -ge 80 ]; then
      weather="warm"
    elif [ "$i" -lt 50 ]; then
      weather="cold"
    else
      weather="partly warm"
    fi
    weather+=", compiler cache $i% hits ($hits of $((hits + misses)))"
  fi
  line+="whole run $(budget_min "$(budget_us "$budget_start" "$EPOCHREALTIME")" 1000000)/"
  line+="$(budget_min "$total" "$hz")"
  for i in "${budget_longest[@]}"; do
    line+="; longest test program, ${i}"
  done
  echo "== budget ($weather; $(nproc) cores), minutes wall/CPU: $line"
}

# <amount> <units per second> as minutes with one decimal.
budget_min() {
  local tenths=$((($1 + 3 * $2) / (6 * $2)))
  echo "$((tenths / 10)).$((tenths % 10))"
}
trap budget_summary EXIT
budget_stage setup
