#!/usr/bin/env bash
# Fresh machine to passing tests: install what is missing, build everything, run CTest.
# Windowed tests need a display, so this starts its own Xvfb and points DISPLAY at it.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
scripts/deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
export DISPLAY="$display"
export LIBGL_ALWAYS_SOFTWARE=1
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done

ctest --preset "$preset" -j "$(nproc)"
