#!/usr/bin/env bash
# Builds the program and its tests with sanitizers and runs the tests; any report fails.
#   scripts/sanitize.sh address,undefined   build-asan/, every test (leak detection on)
#   scripts/sanitize.sh thread              build-tsan/, the tests labelled "threads"
#                                           (the ones whose code runs threads of its own)
# Extra arguments go to ctest, e.g. `scripts/sanitize.sh thread -R tst_link`.
# The Debian package checks are left out: they pack and lint the build tree, they run no
# code of ours that the normal tests do not.
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-address,undefined}
shift || true
case "$which" in
  thread) dir=build-tsan; select=(-L threads) ;;
  *) dir=build-asan; select=() ;;
esac
./scripts/install-deps.sh
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DOHM_SANITIZE="$which" -DOHM_BUILD_BENCH=OFF \
  "${launcher[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:fast_unwind_on_malloc=0:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Qt and GLib are not built with TSan: ignore what their own code does, watch ours.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$PWD/scripts/tsan.supp}
cd "$dir"
ctest --output-on-failure -j"$(nproc)" -E '^package_' "${select[@]}" "$@"
