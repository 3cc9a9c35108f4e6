#!/usr/bin/env bash
# Fresh machine to passing tests: install what is missing, build everything, run CTest.
# Then it builds again with the address and undefined-behaviour sanitizers and runs the suite (and
# the fuzz replays, which are tests too) once more under them; AIRPORT_SANITIZERS=0 skips that
# round for a quick run.
# Windowed tests need a display, so this starts its own Xvfb and points DISPLAY at it.
# The web page's browser test needs emscripten and Chromium: installed here too, unless
# AIRPORT_SKIP_WEB=1 (then that test is skipped). In CI a missing web tool fails the test.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
if [ "${AIRPORT_SKIP_WEB:-0}" = 1 ]; then
  scripts/deps.sh
else
  scripts/deps.sh --web
  if [ "${CI:-}" = true ]; then export AIRPORT_REQUIRE_WEB=1; fi
fi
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

if [ "${AIRPORT_SANITIZERS:-1}" != 0 ]; then
  cmake --preset asan >/dev/null
  cmake --build --preset asan
  # The browser test plays the web build, which no native sanitizer sees: the first round ran it.
  # The preset looks for leaks in our code, not in the GL driver the windowed tests load.
  ctest --preset asan -j "$(nproc)" -E '^web_page$'
fi
