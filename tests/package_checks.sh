#!/usr/bin/env bash
# Checks of the Debian package and the files it installs, run by the CTest cases in
# tests/check_package.cmake. Exits 77 (the cases' SKIP_RETURN_CODE) only when a tool the
# check needs is not installed; scripts/install-deps.sh installs them all.
#
#   package_checks.sh desktop FILE.desktop
#   package_checks.sh metainfo FILE.metainfo.xml
#   package_checks.sh build CPACK_CONFIG OUT_DIR VERSION
#   package_checks.sh contents OUT_DIR VERSION HAS_CLI SOURCE_DIR BUILD_DIR
#   package_checks.sh unpacked OUT_DIR VERSION HAS_CLI
#   package_checks.sh lintian OUT_DIR VERSION
#   package_checks.sh install BUILD_DIR
set -uo pipefail

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; failed=1; }
failed=0

need() {
  command -v "$1" >/dev/null 2>&1 || skip "$1 is not installed (Debian package $2)"
}

# The package built by the 'build' case; skips when it could not be built for want of tools.
package_file() {
  local deb="$1/micro-ohm-meter_$2_amd64.deb"
  if [ ! -f "$deb" ]; then
    command -v dpkg-shlibdeps >/dev/null 2>&1 || skip "no package: dpkg-shlibdeps is not installed (dpkg-dev)"
    echo "FAIL: $deb is missing (see the package_build case)"
    exit 1
  fi
  echo "$deb"
}

case "${1:-}" in
desktop)
  need desktop-file-validate desktop-file-utils
  desktop-file-validate "$2" || fail "desktop-file-validate reports problems in $2"
  ;;

metainfo)
  need appstreamcli appstream
  # Fails on errors and warnings; infos and pedantic notes pass.
  appstreamcli validate --no-net "$2" || fail "appstreamcli reports problems in $2"
  ;;

build)
  config=$2 out=$3 version=$4
  need dpkg-shlibdeps dpkg-dev
  rm -rf "$out" && mkdir -p "$out" || exit 1
  cpack --config "$config" -B "$out" || fail "cpack failed"
  deb="$out/micro-ohm-meter_${version}_amd64.deb"
  [ -f "$deb" ] || fail "cpack made no $deb; it made: $(ls "$out"/*.deb 2>/dev/null)"
  ;;

contents)
  out=$2 version=$3 has_cli=$4 source_dir=$5 build_dir=$6
  deb=$(package_file "$out" "$version") || exit $?
  listing=$(dpkg-deb -c "$deb") || { echo "FAIL: dpkg-deb -c $deb"; exit 1; }
  echo "$listing"

  # Every file, with nothing missing and nothing more.
  expected=(
    ./usr/bin/micro-ohm-meter
    ./usr/lib/udev/rules.d/70-micro-ohm-meter.rules
    ./usr/share/applications/micro-ohm-meter.desktop
    ./usr/share/metainfo/org.example.MicroOhmMeter.metainfo.xml
    ./usr/share/icons/hicolor/scalable/apps/micro-ohm-meter.svg
    ./usr/share/icons/hicolor/48x48/apps/micro-ohm-meter.png
    ./usr/share/icons/hicolor/128x128/apps/micro-ohm-meter.png
    ./usr/share/icons/hicolor/256x256/apps/micro-ohm-meter.png
    ./usr/share/man/man1/micro-ohm-meter.1.gz
    ./usr/share/doc/micro-ohm-meter/copyright
    ./usr/share/doc/micro-ohm-meter/changelog.gz
    ./usr/share/micro-ohm-meter/plans/example.json
    ./usr/share/doc/micro-ohm-meter/README.md
  )
  # The README with every picture it shows.
  for picture in "$source_dir"/docs/*.png; do
    [ -e "$picture" ] || continue
    expected+=("./usr/share/doc/micro-ohm-meter/docs/$(basename "$picture")")
  done
  if [ "$has_cli" = 1 ]; then
    expected+=(./usr/bin/micro-ohm-meter-cli ./usr/share/man/man1/micro-ohm-meter-cli.1.gz
               ./usr/bin/micro-ohm-meter-report)
  fi
  for page in "$source_dir"/resources/man/*.[1-9]; do
    [ -e "$page" ] || continue
    name=$(basename "$page")
    expected+=("./usr/share/man/man${name##*.}/$name.gz")
  done
  want=$(printf '%s\n' "${expected[@]}" | sort -u)
  have=$(echo "$listing" | awk '$1 !~ /^d/ { print $6 }' | sort)
  missing=$(comm -23 <(echo "$want") <(echo "$have"))
  extra=$(comm -13 <(echo "$want") <(echo "$have"))
  [ -z "$missing" ] || fail "files missing from the package:"$'\n'"$missing"
  [ -z "$extra" ] || fail "unexpected files in the package:"$'\n'"$extra"

  # Nothing outside /usr's proper places, nothing from the build machine.
  paths=$(echo "$listing" | awk '{ print $6 }')
  if echo "$paths" | grep -E '^\./usr/local(/|$)'; then fail "entries under /usr/local"; fi
  if echo "$paths" | grep -F -e "${build_dir#/}" -e "${source_dir#/}"; then fail "entries under the build or source tree"; fi
  if echo "$paths" | grep -v -E '^\./(usr/?.*)?$'; then fail "entries outside /usr"; fi
  if echo "$listing" | awk '$2 != "root/root"' | grep .; then fail "entries not owned by root/root"; fi
  for program in $(echo "$want" | grep '^\./usr/bin/'); do
    echo "$listing" | awk -v p="$program" '$6 == p && $1 == "-rwxr-xr-x"' | grep -q . ||
      fail "$program is not a plain executable (0755)"
  done

  # Control data: the version, shlibdeps' Depends, the maintainer scripts.
  [ "$(dpkg-deb -f "$deb" Package)" = micro-ohm-meter ] || fail "Package field is not micro-ohm-meter"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version field is not $version"
  [ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "Architecture field is not amd64"
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  for lib in libc6 libqt5widgets5 libqt5gui5 libqt5core5a libhidapi-hidraw0 libudev1 libxlsxwriter libmosquitto1; do
    echo "$depends" | grep -q -E "(^|, )$lib" || fail "Depends lacks $lib: $depends"
  done
  control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -tvf -)
  for script in postinst postrm; do
    echo "$control" | grep -q -E "^-rwxr-xr-x .* \./$script$" || fail "no executable $script in the control data"
  done
  ;;

unpacked)
  out=$2 version=$3 has_cli=$4
  deb=$(package_file "$out" "$version") || exit $?
  root=$(mktemp -d) || exit 1
  trap 'rm -rf "$root"' EXIT
  dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x"; exit 1; }
  dpkg-deb -e "$deb" "$root/DEBIAN" || { echo "FAIL: dpkg-deb -e"; exit 1; }

  # --version and --help of the window answer without any display.
  nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
  text=$("${nodisplay[@]}" "$root/usr/bin/micro-ohm-meter" --version 2>&1)
  rc=$?
  echo "micro-ohm-meter --version: [$text] exit $rc"
  [ $rc = 0 ] && [ "$text" = "micro-ohm-meter $version" ] ||
    fail "micro-ohm-meter --version should print 'micro-ohm-meter $version' and exit 0"
  text=$("${nodisplay[@]}" "$root/usr/bin/micro-ohm-meter" --help 2>&1)
  rc=$?
  echo "micro-ohm-meter --help: exit $rc"; echo "$text"
  [ $rc = 0 ] && echo "$text" | grep -q -e '--version' ||
    fail "micro-ohm-meter --help should list --version and exit 0"
  if [ "$has_cli" = 1 ]; then
    text=$("$root/usr/bin/micro-ohm-meter-cli" --version 2>&1)
    rc=$?
    echo "micro-ohm-meter-cli --version: [$text] exit $rc"
    [ $rc = 0 ] && echo "$text" | grep -q -w -F "$version" ||
      fail "micro-ohm-meter-cli --version should show $version and exit 0"
    # The report command, handed over to micro-ohm-meter-report, with no display at all.
    printf '%s\n' \
      'number,time,dut,point,operator,reading,ohms,verdict,low_ohms,high_ohms,samples,std_ohms,slope_ohms_per_s,zero_ohms,temperature_c,alpha_per_c,reference_c,instrument,program' \
      '1,2026-12-16T10:15:02.123+08:00,C-1,,op,10.070mΩ,0.01007,PASS,0.0099,0.0101,5,,,,,,,/dev/hidraw0,micro-ohm-meter 1.1.0' \
      >"$root/results.csv"
    text=$("${nodisplay[@]}" "$root/usr/bin/micro-ohm-meter-cli" report "$root/results.csv" --output "$root/report.pdf" 2>&1)
    rc=$?
    echo "micro-ohm-meter-cli report: [$text] exit $rc"
    [ $rc = 0 ] && [ -s "$root/report.pdf" ] || fail "micro-ohm-meter-cli report should write the PDF and exit 0"
  fi

  # The changelog's latest entry is this version.
  top=$(zcat "$root/usr/share/doc/micro-ohm-meter/changelog.gz" | head -n 1)
  echo "changelog: $top"
  [[ "$top" == "micro-ohm-meter ($version) "* ]] || fail "the changelog's latest entry is not $version"

  # postinst applies the udev rule only where udev runs, and never fails the installation.
  fake=$root/fakebin
  mkdir -p "$fake"
  calls=$root/udevadm-calls
  printf '#!/bin/sh\necho "$*" >> "%s"\nexit 1\n' "$calls" > "$fake/udevadm"
  chmod +x "$fake/udevadm"
  postinst=$root/DEBIAN/postinst
  PATH=$root/nothing /bin/sh "$postinst" configure || fail "postinst fails without udevadm"
  printf '#!/bin/sh\nexit 0\n' > "$fake/systemd-detect-virt"; chmod +x "$fake/systemd-detect-virt"
  PATH=$fake /bin/sh "$postinst" configure || fail "postinst fails in a container"
  [ ! -e "$calls" ] || fail "postinst ran udevadm in a container: $(cat "$calls")"
  printf '#!/bin/sh\nexit 1\n' > "$fake/systemd-detect-virt"
  PATH=$fake /bin/sh "$postinst" configure || fail "postinst fails when udevadm fails"
  if [ -S /run/udev/control ]; then
    grep -q -x 'control --reload-rules' "$calls" && grep -q -x 'trigger --subsystem-match=hidraw --action=change' "$calls" ||
      fail "postinst did not reload udev and trigger hidraw: $(cat "$calls" 2>/dev/null)"
  else
    [ ! -e "$calls" ] || fail "postinst ran udevadm with no udev daemon: $(cat "$calls")"
  fi
  PATH=$fake /bin/sh "$root/DEBIAN/postrm" remove || fail "postrm fails when udevadm fails"
  ;;

lintian)
  out=$2 version=$3
  deb=$(package_file "$out" "$version") || exit $?
  need lintian lintian
  # Errors fail the check; warnings and infos are printed for the record.
  lintian --fail-on error --display-info --tag-display-limit 0 "$deb" || fail "lintian reports errors"
  ;;

install)
  # `cmake --install` into a temporary prefix: the README under share/doc with every
  # picture it links to, so that its images show from there.
  build_dir=$2
  prefix=$(mktemp -d) || exit 1
  trap 'rm -rf "$prefix"' EXIT
  cmake --install "$build_dir" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
  doc=$prefix/share/doc/micro-ohm-meter
  [ -s "$doc/README.md" ] || fail "no README.md in $doc"
  links=$(grep -o -E '!\[[^]]*\]\([^)]+\)' "$doc/README.md" 2>/dev/null | sed -E 's/.*\(([^)]+)\)/\1/')
  [ -n "$links" ] || fail "the installed README shows no pictures"
  for link in $links; do
    [ -s "$doc/$link" ] || fail "the README shows $link, which is not installed beside it"
  done
  ;;

*)
  echo "usage: $0 desktop|metainfo|build|contents|unpacked|lintian|install ..." >&2
  exit 2
  ;;
esac

if [ $failed = 0 ]; then echo "PASS"; fi
exit $failed
