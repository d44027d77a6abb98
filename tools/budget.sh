# Sourced by tools/test.sh: the CPU time each stage used and the compiler cache's hit rate, printed
# as the last line of every run so each CI log shows how much of its budget the run took.
# CPU time rather than wall time: it is what a 2-core machine pays, whatever else runs beside us.
mkdir -p "$KOLVANE_ROOT/build"
export CCACHE_STATSLOG="$KOLVANE_ROOT/build/ccache-stats.log"
: >"$CCACHE_STATSLOG"
budget_names=()
budget_ticks=()
budget_open=""
budget_mark=0

# User and system time of this shell's finished children, in clock ticks.
budget_now() {
  local stat
  stat=$(</proc/$$/stat)
  set -- ${stat##*) }
  echo $((${14} + ${15}))
}

budget_stage() {
  local now
  now=$(budget_now)
  if [ -n "$budget_open" ]; then
    budget_names+=("$budget_open")
    budget_ticks+=($((now - budget_mark)))
  fi
  budget_open=$1
  budget_mark=$now
}

budget_summary() {
  local hz line="" total=0 i hits misses
  [[ "$budget_open" == done* ]] && budget_open=""
  budget_stage ""
  hz=$(getconf CLK_TCK)
  for i in "${!budget_names[@]}"; do
    line+="${budget_names[$i]} $((budget_ticks[i] / hz)) s; "
    total=$((total + budget_ticks[i]))
  done
  hits=$(grep -cE '^(direct|preprocessed)_cache_hit$' "$CCACHE_STATSLOG" || true)
  misses=$(grep -cx cache_miss "$CCACHE_STATSLOG" || true)
  line+="total $((total / hz)) s ($((total / hz / 60)) CPU-min); compiler cache"
  if [ $((hits + misses)) -gt 0 ]; then
    line+=" $((100 * hits / (hits + misses)))% hits ($hits of $((hits + misses)))"
  else
    line+=" unused"
  fi
  echo "== CPU time (user+sys): $line"
}
trap budget_summary EXIT
budget_stage setup
