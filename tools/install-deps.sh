#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those missing; apt-get update runs once,
# and only when something is missing.
# Usage: tools/install-deps.sh [bench]
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  qt6-base-dev qt6-serialport-dev libqt6serialport6 qt6-translations-l10n libgl-dev fonts-dejavu-core
  libcurl4-openssl-dev libpugixml-dev libzip-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libboost-dev
  nginx-light socat xvfb xauth x11-apps imagemagick xdotool trayer fonts-wqy-microhei
  dbus-daemon at-spi2-core libglib2.0-bin
  locales
)

# "tools/install-deps.sh bench" adds the speed peers that only the benchmarks run.
if [ "${1:-}" = bench ]; then
  packages+=(libmuparser-dev python3-pandas aria2 openssl util-linux gmt)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
