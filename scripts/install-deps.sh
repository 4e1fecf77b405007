#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the program needs.
# Idempotent: when everything is present it does nothing (no apt-get update either).
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qtbase5-dev qttools5-dev qttools5-dev-tools
  libhidapi-dev libudev-dev libxlsxwriter-dev nettle-dev zlib1g-dev
  libqcustomplot-dev libmosquitto-dev libmodbus-dev qtkeychain-qt5-dev
  mosquitto mosquitto-clients python3-paho-mqtt python3-pyvisa python3-pyvisa-py poppler-utils ccache
  python3-pymodbus python3-serial-asyncio mbpoll groff-base iproute2 netcat-openbsd
  xvfb xauth imagemagick x11-utils xdotool
  python3 python3-openpyxl python3-xlsxwriter
  fonts-wqy-microhei qttranslations5-l10n
  clang libclang-rt-14-dev
  dpkg-dev desktop-file-utils appstream lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
