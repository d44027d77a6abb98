#!/usr/bin/env bash
# Installs what is missing, builds every test (AddressSanitizer + UBSan) and the benchmarks,
# and runs the whole suite; display tests run under a virtual X server.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$KOLVANE_ROOT"
tools/install-deps.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOLVANE_SANITIZE=ON \
  -DKOLVANE_BENCH=ON >/dev/null
cmake --build build/test -j "$JOBS"

ctest_args=(--test-dir build/test --output-on-failure -j "$JOBS" --timeout 600)
status=0
if [ -n "${DISPLAY:-}" ]; then
  ctest "${ctest_args[@]}" || status=$?
else
  xvfb-run -a -s "-screen 0 1920x1080x24" ctest "${ctest_args[@]}" || status=$?
fi

if [ "$status" -eq 0 ] && [ "${KOLVANE_SKIP_FUZZ:-0}" != 1 ]; then
  tools/fuzz.sh "${KOLVANE_FUZZ_SECONDS:-5}" || status=$?
fi
exit "$status"
