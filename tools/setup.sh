#!/usr/bin/env bash
# Shared by ./run and ./test: install what is missing, configure and build a preset.
set -euo pipefail

PACKAGES=(build-essential cmake ninja-build pkgconf
  qt6-base-dev qt6-serialport-dev qt6-svg-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth socat imagemagick poppler-utils libmodbus-dev mbpoll python3-pymodbus python3-serial-asyncio
  dpkg-dev groff-base)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

build_preset() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
}
