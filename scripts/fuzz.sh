#!/usr/bin/env bash
# Fuzzes the decoders and parsers with libFuzzer and AddressSanitizer/UBSan:
#   fuzz_protocol          single-report replies, the live-sample and stored-block decoders
#   fuzz_shownvalue        reading texts into ohms, and the trend window's typed numbers
#   fuzz_reportdescriptor  the report-descriptor parser and the frame length it gives
#   fuzz_results           the results file's reader: every format, the chain, the row checks
#
#   scripts/fuzz.sh [seconds]   run every target that long (default 60)
#
# Builds with CMake into build-fuzz/ (clang, -DOHM_FUZZ=ON). Each target starts from its
# committed corpus in tests/fuzz/corpus/<target>/, copied into build-fuzz/corpus/<target>/
# so that runs never change the tree. Crash inputs go to build-fuzz/artifacts/. Exits
# non-zero when any target finds a fault.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
out=build-fuzz
targets=(fuzz_protocol fuzz_shownvalue fuzz_reportdescriptor fuzz_results)

if [ ! -f "$out/CMakeCache.txt" ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  CC=clang CXX=clang++ cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOHM_FUZZ=ON "${launcher[@]}"
fi
cmake --build "$out" -j2 --target "${targets[@]}"

mkdir -p "$out/artifacts"
status=0
for target in "${targets[@]}"; do
  corpus="$out/corpus/$target"
  mkdir -p "$corpus"
  cp -n tests/fuzz/corpus/"$target"/* "$corpus"/ 2>/dev/null || true
  echo "fuzz.sh: $target for $seconds s" >&2
  if ! "$out/tests/fuzz/$target" "$corpus" -max_total_time="$seconds" -print_final_stats=1 \
       -artifact_prefix="$out/artifacts/$target-"; then
    echo "fuzz.sh: $target reported a fault; inputs in $out/artifacts/" >&2
    status=1
  fi
done
exit "$status"
