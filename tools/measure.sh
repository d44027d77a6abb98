#!/usr/bin/env bash
# What the test command costs a newcomer: a fresh clone of a commit in a scratch folder, built
# with an empty compiler cache of its own, on the given cores only. Prints the test command's
# budget line, /usr/bin/time's figures for the same run (to check the budget line against), and
# the twenty costliest translation units of each tree, so every change to the build is judged by
# the same numbers. With --warm, a second fresh clone then runs with the cache the first filled:
# the warm figure. The machine's shared cache is never read or written.
# Usage: tools/measure.sh [--rev REV] [--cores 0,1] [--warm] [--keep] [--dir DIR]
# Stages can be left out as in the test command (KOLVANE_SKIP_I386=1, KOLVANE_SKIP_FUZZ=1).
# The whole script is one block, read before it runs: bash reads a script as it goes, and a run
# of an hour outlives edits to this file.
{
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rev=HEAD
cores=0,1
warm=0
keep=0
dir=""
while [ $# -gt 0 ]; do
  case "$1" in
    --rev) rev=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --warm) warm=1; shift ;;
    --keep) keep=1; shift ;;
    --dir) dir=$2; shift 2 ;;
    *) echo "measure: unknown argument $1" >&2; exit 2 ;;
  esac
done
commit=$(git -C "$root" rev-parse --verify "$rev^{commit}")
[ -n "$dir" ] || dir=$(mktemp -d "${TMPDIR:-/tmp}/kolvane-measure.XXXXXX")
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
if [ -e "$dir/ccache" ]; then
  echo "measure: $dir/ccache exists; a cold run needs an empty cache" >&2
  exit 2
fi
# One job per core, as CI's 2-core machine runs it.
jobs=$(taskset -c "$cores" nproc)

cleanup() {
  if [ "$keep" = 0 ]; then
    rm -rf "$dir"
  else
    echo "measure: kept $dir"
  fi
}
trap cleanup EXIT

# run <name>: a fresh clone of the commit in $dir/<name>, then the test command in it.
run() {
  local name=$1 src="$dir/$1" status=0
  git clone --quiet --no-local "$root" "$src"
  git -C "$src" -c advice.detachedHead=false checkout --quiet "$commit"
  echo "== measure: $name run of ${commit:0:10} on cores $cores, $jobs jobs, in $src"
  (
    cd "$src"
    export CCACHE_DIR="$dir/ccache" JOBS="$jobs"
    taskset -c "$cores" /usr/bin/time -o "$dir/$name.time" \
      -f "%e %U %S" tools/test.sh </dev/null >"$dir/$name.log" 2>&1
  ) || status=$?
  grep -E '^== (test cases|budget)' "$dir/$name.log" || true
  local wall user sys
  # A failed run's figures follow time's line about the exit status.
  read -r wall user sys < <(tail -n 1 "$dir/$name.time") || true
  awk -v w="$wall" -v u="$user" -v s="$sys" 'BEGIN {
    printf "== /usr/bin/time of the same run: %.1f min wall, %.1f CPU-min (user %.1f + sys %.1f)\n",
      w / 60, (u + s) / 60, u / 60, s / 60 }'
  local trees=() tree
  for tree in test i386 fuzz; do
    [ -e "$src/build/$tree/.ninja_log" ] && trees+=("$src/build/$tree")
  done
  [ ${#trees[@]} -gt 0 ] && { python3 "$root/tools/build_cost.py" "${trees[@]}" || true; }
  if [ "$status" -ne 0 ]; then
    tail -40 "$dir/$name.log"
    echo "measure: the $name run failed (status $status); its log is $dir/$name.log"
    keep=1
  fi
  return "$status"
}

mkdir -p "$dir/ccache"
run cold
[ "$warm" = 1 ] && run warm
exit 0
}
