#!/usr/bin/env bash
# Installs what is missing, builds Kolvane and starts it. Arguments go to the program.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$KOLVANE_ROOT"
tools/install-deps.sh
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVANE_TESTS=OFF >/dev/null
cmake --build build/run -j "$JOBS" --target Kolvane
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${KOLVANE_PLATFORM:-}" ]; then
  echo "Kolvane needs a display: run it in a desktop session (or under xvfb-run)." >&2
  exit 1
fi
exec build/run/bin/Kolvane64 "$@"
