#!/usr/bin/env bash
# Builds the program and its tests with sanitizers and runs the tests; any report fails.
#   scripts/sanitize.sh address,undefined   build-asan/, every test (leak detection on)
#   scripts/sanitize.sh thread              build-tsan/, the tests labelled "threads"
#                                           (the ones whose code runs threads of its own)
# Extra arguments go to ctest, e.g. `scripts/sanitize.sh thread -R tst_link`. Any sanitizer
# report, in a test or in a program a test started, fails the run.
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
# Every sanitizer report of every process (the tests and the programs they start) goes to
# a file of its own in $dir/sanitizer-reports: a report in a child process fails the run
# even when the test that started it passed, and whatever the test printed.
reports=$PWD/$dir/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
# The fast (frame-pointer) unwinder on every allocation: with the slow one the suite took
# 498 s instead of 177 s (tst_trendstats 178 s instead of 7 s). Our code keeps its frame
# pointers, so the stacks of its allocations stay whole.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}:log_path=$reports/asan
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}:print_suppressions=0
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}:log_path=$reports/ubsan
# Qt and GLib are not built with TSan: ignore what their own code does, watch ours.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$PWD/scripts/tsan.supp}:log_path=$reports/tsan
cd "$dir"
# The sanitizers slow everything down several times: a test that fails without any
# report (a real-time check that missed under that load) gets one more try. A report
# fails the run whatever the retry does.
status=0
ctest --output-on-failure -j"$(nproc)" --repeat until-pass:2 -E '^package_' "${select[@]}" "$@" || status=$?
if [ -n "$(ls -A "$reports")" ]; then
  for report in "$reports"/*; do
    echo "=== sanitizer report $report"
    cat "$report"
  done
  echo "sanitize.sh: $(ls "$reports" | wc -l) sanitizer report(s), in $reports" >&2
  exit 1
fi
exit "$status"
