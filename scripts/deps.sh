#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the game and the tests need and is missing.
# With --web also the web build's toolchain (emscripten), Chromium for its browser test, and the
# test's npm packages (tests/web/package-lock.json).
# Safe to run again: it asks apt only for packages dpkg does not already report as installed.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libgl-dev libgles-dev libegl-dev
  libglm-dev nlohmann-json3-dev libstb-dev libcli11-dev libopenal-dev
  libgtest-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri
)
web=0
if [ "${1:-}" = "--web" ]; then
  web=1
  PACKAGES+=(emscripten chromium brotli)
  command -v npm >/dev/null || PACKAGES+=(npm)
fi

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
  fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# puppeteer-core drives the Debian Chromium; it downloads no browser of its own.
if [ "$web" = 1 ] && ! cmp -s tests/web/package-lock.json tests/web/node_modules/.installed-lock.json; then
  npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
  cp tests/web/package-lock.json tests/web/node_modules/.installed-lock.json
fi
