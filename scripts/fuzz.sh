#!/usr/bin/env bash
# Fuzzes the instrument protocol decoders (device/protocol.cpp) with libFuzzer and
# AddressSanitizer/UBSan.
#   scripts/fuzz.sh [seconds]   run for that long (default 60)
# Builds into build-fuzz/, keeps the corpus there between runs, writes crash inputs
# to build-fuzz/artifacts/ and exits non-zero when the fuzzer finds a fault.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
out=build-fuzz
mkdir -p "$out/corpus" "$out/artifacts"

clang++ -std=c++17 -g -O1 -fPIC \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -fno-omit-frame-pointer \
  -I. $(pkg-config --cflags Qt5Core) \
  tests/fuzz/fuzz_protocol.cpp device/protocol.cpp \
  $(pkg-config --libs Qt5Core) \
  -o "$out/fuzz_protocol"

# Seeds: N as little-endian int32, the operation byte, then a reply or a block.
seed() { printf "$2" > "$out/corpus/$1"; }
if [ -z "$(ls -A "$out/corpus")" ]; then
  seed measurement '\x00\x00\x00\x00\x00\x00\xab\xcd\x00\x00\x52\x39\x30\x12\x02\x00\x00'
  seed status '\x00\x00\x00\x00\x00\x00\xab\xcd\x00\x00\x54\x00\xf3\x01\x00\x00'
  seed moderange '\x00\x00\x00\x00\x00\x00\xab\xcd\x00\x00\x54\x0a\x01\x05\x00\x00'
  seed block-n1 '\x01\x00\x00\x00\x02\xee\xab\xcd\x00\x00\x53\x00\x00\x39\x30\x12\x02\x09\x00'
  seed block-n0 '\x00\x00\x00\x00\x00\xee\xab\xcd\x00\x00\x53\x00\x00\x05\x00'
fi

status=0
"./$out/fuzz_protocol" "$out/corpus" \
  -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$out/artifacts/" || status=$?
if [ "$status" -ne 0 ]; then
  echo "fuzz.sh: the fuzzer reported a fault (exit $status); inputs in $out/artifacts/" >&2
fi
exit "$status"
