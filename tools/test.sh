#!/usr/bin/env bash
# Installs what is missing, builds every test (AddressSanitizer + UBSan), the benchmarks and the
# fuzz targets in one clang tree, and runs the whole suite; display tests run under a virtual X
# server. Then builds the 32-bit tree (Kolvane32, gcc, no sanitizers) beside those tests, runs the
# suite again (natively, or under qemu-i386 where the kernel runs no i386 programs) and checks
# that both builds store identical bytes; then runs the fuzz targets. KOLVANE_SKIP_I386=1 or KOLVANE_SKIP_FUZZ=1 leave a stage out.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/budget.sh"
cd "$KOLVANE_ROOT"
stage() { budget_stage "$1"; echo "== $1 (${SECONDS}s)"; }
# ctest counts shards of test programs; the cases they ran are in each shard's own output.
cases() {
  local log="$1/Testing/Temporary/LastTest.log"
  echo "== test cases: $(grep -h '^\[  PASSED  \] [0-9]* test' "$log" | awk '{s+=$4} END {print s+0}') passed," \
    "$(grep -h '^\[  SKIPPED \] [0-9]* test' "$log" | awk '{s+=$4} END {print s+0}') skipped ($1)"
  budget_longest "$1"
}
tools/install-deps.sh --i386

# Gate: tracked sources as .clang-format has them (a second or two).
stage "format"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.h' '*.cpp' | xargs -0 clang-format --dry-run -Werror
fi

stage "build: 64-bit test tree"
# Clang, so the fuzz targets build in the same tree and the libraries are built once for both;
# it also compiles the sanitized tests in half gcc's time. gcc's own warnings stay the 32-bit
# tree's gate. A tree made earlier with another compiler is configured afresh: CMake keeps the
# compiler it first found.
if [ -f build/test/CMakeCache.txt ] &&
  ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' build/test/CMakeCache.txt; then
  rm -rf build/test/CMakeCache.txt build/test/CMakeFiles
fi
cmake -S . -B build/test -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DKOLVANE_SANITIZE=ON -DKOLVANE_BENCH=ON -DKOLVANE_FUZZ=ON >/dev/null
# Gate: a warning in our own code fails the build (system headers are included as such).
cmake -S . -B build/test -DKOLVANE_WERROR=ON >/dev/null
cmake --build build/test -j "$JOBS"

# The next tree builds beside this tree's tests, so the cores the tests leave idle (their shards'
# tails, the emulator) go to the build. Not at a lower priority: on a shared machine that left
# the build starved once the tests were done.
build_i386() {
  # The same gate as the 64-bit tree: a warning only the 32-bit build sees fails it too.
  cmake -S . -B build/i386 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/i386.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVANE_GUI=OFF -DKOLVANE_WERROR=ON \
    -DKOLVANE_PEER_WRITER="$KOLVANE_ROOT/build/test/tests/identity/kv_identity_writer" >/dev/null &&
    cmake --build build/i386 -j "$JOBS" >build/i386-build.log 2>&1 ||
    { tail -60 build/i386-build.log; return 1; }
}
# The run command's own tree with its flags exactly, so the compiler cache serves both, and a
# warning there fails the run as one in the other trees does. Its units are all compiled again
# (from the cache, unless changed), so a warning an earlier build printed is printed again.
build_run_check() {
  cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVANE_TESTS=OFF \
    >/dev/null && rm -f build/run/.ninja_log &&
    cmake --build build/run -j "$JOBS" --target Kolvane >build/run-build.log 2>&1 ||
    { tail -60 build/run-build.log; return 1; }
  if grep -n 'warning:' build/run-build.log; then
    echo "the run command's build warns (build/run-build.log)"
    return 1
  fi
}
# Joins the stage built beside, or stops it when the run has already failed.
join_beside() {
  if [ "$status" -eq 0 ]; then
    # The wait is a stage of its own: the wall time the tests did not cover.
    stage "waiting for the build beside"
    budget_join || status=$?
  else
    budget_cancel
  fi
}
run_i386=1
[ "${KOLVANE_SKIP_I386:-0}" = 1 ] && run_i386=0
run_fuzz=1
[ "${KOLVANE_SKIP_FUZZ:-0}" = 1 ] && run_fuzz=0

[ "$run_i386" = 1 ] && budget_spawn "build: 32-bit tree" build_i386
stage "tests: 64-bit"
ctest_args=(--test-dir build/test --output-on-failure -j "$JOBS" --timeout 600)
status=0
on_display() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1920x1080x24" "$@"; fi
}
on_display ctest "${ctest_args[@]}" || status=$?
cases build/test
# A window test drives its X server by timing a loaded machine can still upset: when every
# failure is such a test, those shards run once more, alone, and the run says which needed it. A
# failure that comes again, or any other failure, still fails the run.
failed=build/test/Testing/Temporary/LastTestsFailed.log
if [ "$status" -ne 0 ] && [ -s "$failed" ]; then
  display_tests=$(ctest --test-dir build/test -N -L gui | sed -n 's/^ *Test *#[0-9]*: //p')
  others=$(cut -d: -f2 "$failed" | grep -vxF -f <(echo "$display_tests") || true)
  if [ -z "$others" ]; then
    again=$(cut -d: -f2 "$failed" | tr '\n' ' ')
    echo "== window tests failed, run again alone: $again"
    status=0
    # None found would pass: the list names what failed, so none found is a fault here.
    on_display ctest --test-dir build/test --output-on-failure --rerun-failed --no-tests=error \
      --timeout 600 || status=$?
    [ "$status" -eq 0 ] && echo "== window tests that passed only when run again: $again"
  fi
fi
[ "$run_i386" = 1 ] && join_beside
# Beside the 32-bit tests and the fuzz runs, which leave cores idle.
run_check=0
if [ "$status" -eq 0 ]; then
  budget_spawn "build: run tree (warnings fail)" build_run_check
  run_check=1
fi

if [ "$status" -eq 0 ] && [ "$run_i386" = 1 ]; then
  stage "tests: 32-bit"
  ctest --test-dir build/i386 --output-on-failure -j "$JOBS" --timeout 900 || status=$?
  cases build/i386
fi

if [ "$status" -eq 0 ] && [ "$run_fuzz" = 1 ]; then
  stage "fuzz runs"
  KOLVANE_FUZZ_TREE=build/test tools/fuzz.sh --run "${KOLVANE_FUZZ_SECONDS:-5}" || status=$?
fi
[ "$run_check" = 1 ] && join_beside
stage "done, status $status"
exit "$status"
