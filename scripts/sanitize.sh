#!/usr/bin/env bash
# Builds the program and its tests with sanitizers and runs every test.
#   scripts/sanitize.sh address,undefined    (build-asan/)
#   scripts/sanitize.sh thread               (build-tsan/)
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-address,undefined}
case "$which" in
  thread) dir=build-tsan ;;
  *) dir=build-asan ;;
esac
./scripts/install-deps.sh
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DOHM_SANITIZE="$which" >/dev/null
cmake --build "$dir" -j"$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:fast_unwind_on_malloc=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Qt and GLib are not built with TSan: ignore what their own code does, watch ours.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$PWD/scripts/tsan.supp}
cd "$dir"
ctest --output-on-failure
