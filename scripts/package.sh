#!/usr/bin/env bash
# Builds the Debian package micro-ohm-meter_<version>_amd64.deb into the top folder:
# a Release tree in build-release/ with Debian's hardening flags, then CPack's DEB
# generator. Install it with  sudo apt-get install ./micro-ohm-meter_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
./scripts/install-deps.sh

# The compiler and linker flags a Debian build uses (optimisation, fortify, stack
# protector, relro/now, source paths mapped away from this folder).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

# Only the packaged programs are built: installing does not wait for the tests.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
targets=(micro-ohm-meter ohm_compressed_docs)
# (The list is taken whole first: grep -q leaving early would fail the pipe under pipefail.)
known_targets=$(cmake --build build-release --target help)
if grep -q -w 'micro-ohm-meter-cli' <<<"$known_targets"; then
  targets+=(micro-ohm-meter-cli)
fi
cmake --build build-release -j"$(nproc)" --target "${targets[@]}"

rm -rf build-release/cpack
cpack --config build-release/CPackConfig.cmake -B build-release/cpack
for deb in build-release/cpack/*.deb; do
  cp "$deb" "$top/"
  echo "$top/$(basename "$deb")"
done
