#!/usr/bin/env bash
# Copies into BIN every DLL the programs there need that Windows itself does not
# bring (Qt's, the libraries', mingw-w64's C++ runtime), found from the programs'
# imports with objdump, and Qt's plugins: the Windows platform, its style and printer
# support, the image formats.
#   collect-dlls.sh BIN PREFIX QTDIR
set -euo pipefail
dist=$1
prefix=$2
qt=$3
HOST=x86_64-w64-mingw32
# Where DLLs built for Windows live here.
search=("$qt/bin" "$prefix/bin" /usr/lib/gcc/$HOST/12-posix /usr/$HOST/lib /usr/$HOST/bin)

for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll printsupport/windowsprintersupport.dll \
              imageformats/qico.dll imageformats/qjpeg.dll imageformats/qgif.dll; do
  mkdir -p "$dist/$(dirname "$plugin")"
  cp "$qt/plugins/$plugin" "$dist/$plugin"
done

imports() {
  $HOST-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'
}

declare -A seen=()
queue=("$dist"/*.exe "$dist"/*/*.dll)
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  for dll in $(imports "$file"); do
    key=${dll,,}
    [ -z "${seen[$key]:-}" ] || continue
    seen[$key]=1
    for dir in "${search[@]}"; do
      found=$(find "$dir" -maxdepth 1 -iname "$dll" 2>/dev/null | head -n1)
      if [ -n "$found" ]; then
        cp "$found" "$dist/"
        queue+=("$dist/$(basename "$found")")
        break
      fi
    done
    # Not found here: a DLL of Windows itself (KERNEL32, USER32, ws2_32, ...).
  done
done
