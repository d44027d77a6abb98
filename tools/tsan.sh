#!/usr/bin/env bash
# ThreadSanitizer run of the layers that start threads of their own (platform, core and the image
# libraries) and of the engine, whose band jobs share images, layers and cells on the worker
# pool, in a tree of its own. Run by hand: a third full build does not fit the test command's
# budget. Usage: tools/tsan.sh [ctest arguments...]
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$KOLVANE_ROOT"
tools/install-deps.sh
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOLVANE_GUI=OFF \
  -DCMAKE_C_FLAGS="-O1 -fsanitize=thread" -DCMAKE_CXX_FLAGS="-O1 -fsanitize=thread" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
programs='platform|framework_core|framework_image[a-z_]*|engine_(cells|layers|tools|backbone)'
mapfile -t targets < <(ninja -C build/tsan -t targets all | grep -oE "^test_($programs):" | tr -d :)
cmake --build build/tsan -j "$JOBS" --target "${targets[@]}"
# Allocation-failure tests ask for more than exists and expect a null pointer back.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 allocator_may_return_null=1"
# By program rather than label: the resource tools' tests share the engine tools' label.
ctest --test-dir build/tsan --output-on-failure -j "$JOBS" --timeout 900 \
  -R "^test_($programs)\\." "$@"
