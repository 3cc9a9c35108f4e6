#!/usr/bin/env bash
# The web page in headless Chromium (software WebGL 2) on this machine. Builds it (and the
# native benchmark) first, then prints:
# - a first visit's time to the first frame on the two phone profiles (360x640 at 2x, 390x844
#   at 3x; a fresh profile each run, the median of three), served by scripts/web-serve.py over
#   the loopback ("fast") and the browser's "Slow 4G" (180,000 B/s, 562.5 ms latency), on the
#   small phone also with a 4x slower CPU and through a server whose one shared 1.44 Mbit/s link
#   slows the service worker's fetches too ("link"); each line says what the visit downloaded;
# - the frame rate while the player walks, on both phone profiles;
# - the frame rate as the game starts at 720x1280, and on the 390x844 phone at 3x with the canvas
#   at the full device ratio (1170x2532, ?pixels=0) and within the page's pixel budget, beside
#   the native window (Mesa's software renderer under Xvfb).
# Usage: scripts/web-bench.sh [seconds]  (how long each frame rate is measured, 10 by default;
# the native benchmark keeps its own time)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
case "$seconds" in
  ''|*[!0-9]*|0) echo "web-bench.sh: seconds must be a positive whole number, not \"$seconds\"" >&2; exit 2 ;;
esac

scripts/deps.sh --web
scripts/web.sh
cmake --preset release >/dev/null
cmake --build --preset release --target airport_bench -j "${AIRPORT_JOBS:-4}"

if [ -z "${DISPLAY:-}" ]; then
  display=":$((90 + RANDOM % 100))"
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY="$display"
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
  done
fi

native="$(LIBGL_ALWAYS_SOFTWARE=1 build/release/bench/airport_bench \
  --benchmark_filter='BM_RenderWindowFrame/scene:0' --benchmark_format=json 2>/dev/null |
  python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print("native_window_fps %.1f frame_ms %.2f %s" % (b["fps"], b["frame_ms"], b.get("label","")))')"
echo "$native"
for line in fast slow4g slow4g-cpu4 link; do
  node tests/web/page_bench.mjs build/web first-frame 360x640@2 "$line"
done
for line in fast slow4g; do
  node tests/web/page_bench.mjs build/web first-frame 390x844@3 "$line"
done
node tests/web/page_bench.mjs build/web "$seconds" 360x640@2 "" walk
node tests/web/page_bench.mjs build/web "$seconds" 390x844@3 "" walk
node tests/web/page_bench.mjs build/web "$seconds"
node tests/web/page_bench.mjs build/web "$seconds" 390x844@3 pixels=0
node tests/web/page_bench.mjs build/web "$seconds" 390x844@3
