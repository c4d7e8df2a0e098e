#!/usr/bin/env bash
# Installs, only when missing, every Debian package that the build and the tests need.
# Works as root or through sudo; does nothing when everything is already there.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config git
  juce-modules-source dpf-source
  libgtest-dev libgmock-dev libbenchmark-dev
  liblilv-dev lv2-dev calf-plugins guitarix-lv2
  xvfb xauth x11-utils
  libasound2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
  libgl1-mesa-dev libglu1-mesa-dev mesa-common-dev
  zlib1g-dev libpng-dev libjpeg-dev
  fonts-inter
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
