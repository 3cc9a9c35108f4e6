#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the game and the tests need and is missing.
# Safe to run again: it asks apt only for packages dpkg does not already report as installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libgl-dev libgles-dev libegl-dev
  libglm-dev nlohmann-json3-dev libstb-dev libcli11-dev
  libgtest-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
