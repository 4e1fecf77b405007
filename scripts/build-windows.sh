#!/usr/bin/env bash
# Cross-builds the program for 64-bit Windows on Debian and writes
#   build-windows/dist/                              the programs, DLLs, Qt plugins, catalogue,
#                                                    plans and README, as installed
#   build-windows/micro-ohm-meter-setup-VERSION.exe  the NSIS installer
#
# Everything comes from Debian: mingw-w64 (g++ with posix threads), NSIS, Wine (for the
# tests), and the source packages of Qt's qtbase and of the libraries the program links,
# fetched with `apt-get source` and built here for Windows. Each of them is built once
# into build-windows/ and kept: a later run with the same inputs (source package version
# and build options) only rebuilds the program.
#
#   scripts/build-windows.sh            everything
#   scripts/build-windows.sh --no-deps  skip the apt step (the packages are there)
#
# -j: OHM_WINDOWS_JOBS (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
W=$ROOT/build-windows
PREFIX=$W/prefix          # the libraries, built for Windows
QTDIR=$W/qt               # Qt, built for Windows (its host tools run here)
SRC=$W/src                # the Debian source packages
JOBS=${OHM_WINDOWS_JOBS:-$(nproc)}
HOST=x86_64-w64-mingw32
TOOLCHAIN=$ROOT/packaging/windows/mingw-w64.cmake
export OHM_WINDOWS_PREFIX=$PREFIX OHM_WINDOWS_QT=$QTDIR

times=()
timed() {
  local name=$1
  shift
  local start=$SECONDS
  echo "=== $name"
  "$@"
  times+=("$name: $((SECONDS - start)) s")
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# --- Debian packages, and the source lines to fetch source packages from ---------------
PACKAGES=(mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev
          wine64 wine nsis xvfb xauth dpkg-dev cmake make pkg-config autoconf automake libtool m4
          qttools5-dev qttools5-dev-tools qttranslations5-l10n python3 ccache)
install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# deb-src lines, derived from the machine's own deb lines (whatever mirror it uses).
SRC_LIST=/etc/apt/sources.list.d/micro-ohm-meter-deb-src.sources
enable_sources() {
  if apt-get source --print-uris qtbase-opensource-src >/dev/null 2>&1; then
    return
  fi
  local tmp
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && [ "$f" != "$SRC_LIST" ] || continue
    sed -n 's/^Types:[[:space:]]*deb$/Types: deb-src/; /^Types: deb-src/,/^$/p' "$f" >>"$tmp"
    echo >>"$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list >"${SRC_LIST%.sources}.list.tmp" || true
  fi
  as_root install -m 0644 "$tmp" "$SRC_LIST"
  rm -f "$tmp"
  if [ -s "${SRC_LIST%.sources}.list.tmp" ]; then
    as_root mv "${SRC_LIST%.sources}.list.tmp" "${SRC_LIST%.sources}.list"
  else
    rm -f "${SRC_LIST%.sources}.list.tmp"
  fi
  as_root apt-get update
}

# The version of a source package that apt would fetch.
source_version() {
  apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -V | tail -n1
}

# The unpacked folder of a Debian source package (patches applied), fetched when missing
# or of another version.
source_dir() {
  local package=$1 version upstream dir
  version=$(source_version "$package")
  upstream=${version#*:}
  upstream=${upstream%-*}
  dir=$SRC/$package-$upstream
  if [ "$(cat "$dir/.debian-version" 2>/dev/null)" != "$version" ]; then
    rm -rf "$dir"
    (cd "$SRC" && apt-get source -q "$package=$version" >"$SRC/$package.log" 2>&1) ||
      { cat "$SRC/$package.log" >&2; exit 1; }
    printf '%s' "$version" >"$dir/.debian-version"
  fi
  echo "$dir"
}

# Runs "$@" unless the stamp of `name` says it was built from the same inputs.
built_or() {
  local name=$1 inputs=$2
  shift 2
  local stamp=$W/stamps/$name
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$inputs" ]; then
    echo "($name: built before from the same inputs)"
    return
  fi
  rm -f "$stamp"
  "$@"
  mkdir -p "$W/stamps"
  printf '%s' "$inputs" >"$stamp"
}

# --- Qt's qtbase: only the modules and features the program uses ------------------------
QT_OPTIONS=(-opensource -confirm-license -release -shared -platform linux-g++ -xplatform win32-g++
  -device-option CROSS_COMPILE=$HOST- -nomake examples -nomake tests
  -no-opengl -no-feature-tabletevent -no-direct2d -no-vulkan -no-dbus -no-icu -no-ssl
  -no-feature-sql -no-feature-concurrent
  -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-freetype -qt-harfbuzz -no-fontconfig)
build_qt() {
  local dir=$1
  rm -rf "$W/qt-build" "$QTDIR"
  mkdir -p "$W/qt-build"
  # Qt's win32-g++ platform files call $HOST-gcc and $HOST-g++: those of the posix thread model.
  mkdir -p "$W/toolchain/bin"
  for tool in gcc g++ c++ cpp; do
    ln -sf "/usr/bin/$HOST-$tool-posix" "$W/toolchain/bin/$HOST-$tool"
  done
  (export PATH=$W/toolchain/bin:$PATH; cd "$W/qt-build" &&
   "$dir/configure" -prefix "$QTDIR" "${QT_OPTIONS[@]}" >configure.log 2>&1 &&
   make -j"$JOBS" >make.log 2>&1 && make install >install.log 2>&1) ||
    { tail -n 40 "$W/qt-build"/*.log; exit 1; }
}

# --- The libraries, each with its own build system -------------------------------------
cmake_lib() {
  local name=$1 dir=$2
  shift 2
  rm -rf "$W/lib-build/$name"
  cmake -S "$dir" -B "$W/lib-build/$name" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$QTDIR" "$@" >"$W/lib-build/$name.log" 2>&1 &&
  cmake --build "$W/lib-build/$name" -j"$JOBS" >>"$W/lib-build/$name.log" 2>&1 &&
  cmake --install "$W/lib-build/$name" >>"$W/lib-build/$name.log" 2>&1 ||
    { tail -n 40 "$W/lib-build/$name.log"; exit 1; }
}

build_hidapi() {
  # The Windows backend: the HID class driver Windows brings, no driver of ours.
  cmake_lib hidapi "$1" -DBUILD_SHARED_LIBS=ON -DHIDAPI_WITH_TESTS=OFF -DHIDAPI_BUILD_HIDTEST=OFF
}

build_xlsxwriter() {
  cmake_lib xlsxwriter "$1" -DBUILD_SHARED_LIBS=ON -DUSE_SYSTEM_MINIZIP=OFF -DBUILD_TESTS=OFF \
    -DBUILD_EXAMPLES=OFF -DZLIB_ROOT=/usr/$HOST
}

build_modbus() {
  local dir=$1
  rm -rf "$W/lib-build/modbus"
  mkdir -p "$W/lib-build/modbus"
  (cd "$dir" && { [ -x configure ] || autoreconf -fi; } &&
   cd "$W/lib-build/modbus" &&
   "$dir/configure" --host=$HOST --prefix="$PREFIX" --disable-static --enable-shared --without-documentation \
     --disable-tests CC=$HOST-gcc-posix &&
   make -j"$JOBS" -C src && make -C src install && make install-pkgconfigDATA) >"$W/lib-build/modbus.log" 2>&1 ||
    { tail -n 40 "$W/lib-build/modbus.log"; exit 1; }
}

build_nettle() {
  # SHA-256 for the results reader: the hashes alone (no GMP, no public-key part).
  local dir=$1
  rm -rf "$W/lib-build/nettle"
  mkdir -p "$W/lib-build/nettle"
  (cd "$W/lib-build/nettle" &&
   "$dir/configure" --host=$HOST --prefix="$PREFIX" --disable-static --enable-shared --disable-public-key \
     --disable-openssl --disable-documentation --disable-assembler CC=$HOST-gcc-posix &&
   make -j"$JOBS" && make install) >"$W/lib-build/nettle.log" 2>&1 ||
    { tail -n 40 "$W/lib-build/nettle.log"; exit 1; }
}

build_mosquitto() {
  local dir=$1
  # The client library only, without TLS (no TLS library is built here for Windows), and
  # without its own threads: the publisher runs mosquitto_loop on its own thread.
  cmake_lib mosquitto "$dir" -DWITH_TLS=OFF -DWITH_TLS_PSK=OFF -DWITH_BROKER=OFF -DWITH_APPS=OFF \
    -DWITH_CLIENTS=OFF -DWITH_PLUGINS=OFF -DDOCUMENTATION=OFF -DWITH_CJSON=OFF -DWITH_STATIC_LIBRARIES=OFF \
    -DWITH_LIB_CPP=OFF -DWITH_THREADING=OFF -DWITH_SOCKS=OFF -DWITH_SRV=OFF
  # Its install rules leave the import library out on Windows.
  cp "$W/lib-build/mosquitto/lib/libmosquitto.dll.a" "$PREFIX/lib/"
}

build_qcustomplot() {
  # Debian builds it with its own CMake file (debian/); ours builds the same two files
  # into a DLL against our Qt.
  cmake_lib qcustomplot "$ROOT/packaging/windows/qcustomplot" -DQCUSTOMPLOT_SOURCE_DIR="$1"
}

build_qtkeychain() {
  # The Windows credential store (CredWrite/CredRead).
  cmake_lib qtkeychain "$1" -DBUILD_WITH_QT6=OFF -DBUILD_TRANSLATIONS=OFF -DBUILD_TEST_APPLICATION=OFF \
    -DUSE_CREDENTIAL_STORE=ON -DQt5_DIR="$QTDIR/lib/cmake/Qt5"
}

lib() {
  local name=$1 package=$2 builder=$3 dir version
  dir=$(source_dir "$package")
  version=$(source_version "$package")
  local inputs="$package $version $(declare -f "$builder" | sha256sum | cut -c1-16) $(sha256sum "$TOOLCHAIN" | cut -c1-16)"
  if [ "$name" = qcustomplot ]; then
    inputs="$inputs $(sha256sum packaging/windows/qcustomplot/CMakeLists.txt | cut -c1-16)"
  fi
  built_or "$name" "$inputs" "$builder" "$dir"
}

libraries() {
  lib hidapi hidapi build_hidapi
  lib xlsxwriter libxlsxwriter build_xlsxwriter
  lib modbus libmodbus build_modbus
  lib mosquitto mosquitto build_mosquitto
  lib nettle nettle build_nettle
  lib qcustomplot qcustomplot build_qcustomplot
  lib qtkeychain qtkeychain build_qtkeychain
}

qt() {
  local dir version
  dir=$(source_dir qtbase-opensource-src)
  version=$(source_version qtbase-opensource-src)
  built_or qtbase "qtbase $version ${QT_OPTIONS[*]}" build_qt "$dir"
}

# --- The program ------------------------------------------------------------------------
# Qt's translation tools are host programs (Debian's qttools5-dev-tools): the catalogue
# is compiled here and built into the program.
host_linguist_tools() {
  dirname "$(dpkg -L qttools5-dev 2>/dev/null | grep '/Qt5LinguistToolsConfig.cmake$' | head -n1)"
}

program() {
  cmake -S . -B "$W/program" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$QTDIR;$PREFIX" -DOHM_WINDOWS_PREFIX="$PREFIX" \
    -DCMAKE_CXX_COMPILER_LAUNCHER="$(command -v ccache || true)" \
    -DCMAKE_C_COMPILER_LAUNCHER="$(command -v ccache || true)" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$ROOT/packaging/windows/wine-test.sh" \
    -DOHM_BUILD_BENCH=OFF -DQt5LinguistTools_DIR="$(host_linguist_tools)" "$@" >"$W/program-configure.log" 2>&1 ||
    { tail -n 40 "$W/program-configure.log"; exit 1; }
  cmake --build "$W/program" -j"$JOBS"
}

dist() {
  rm -rf "$W/dist"
  cmake --install "$W/program" --prefix "$W/dist" >/dev/null
  bash packaging/windows/collect-dlls.sh "$W/dist/bin" "$PREFIX" "$QTDIR"
}

installer() {
  local version
  version=$(sed -n 's/^project(MicroOhmMeter VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  rm -f "$W"/micro-ohm-meter-setup-*.exe
  makensis -V2 -DVERSION="$version" -DDIST="$W/dist" -DOUTFILE="$W/micro-ohm-meter-setup-$version.exe" \
    packaging/windows/installer.nsi
  echo "wrote build-windows/micro-ohm-meter-setup-$version.exe"
}

mkdir -p "$W" "$SRC" "$PREFIX" "$W/lib-build"
if [ "${1:-}" != --no-deps ]; then
  timed "packages" install_packages
  timed "source lines" enable_sources
fi
timed "qtbase" qt
timed "libraries" libraries
timed "program" program
timed "dist" dist
timed "installer" installer
printf '%s\n' "${times[@]}"
