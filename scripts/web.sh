#!/usr/bin/env bash
# Builds the web page into build/web/ (page, game.js, game.wasm, game.data with the resources,
# manifest, icons, service worker) with Debian's emscripten, and reports its download size.
#   scripts/web.sh                       build
#   scripts/web.sh --serve [--host ADDR] build, then serve it on http://ADDR:8000 (127.0.0.1 by
#                                        default; 0.0.0.0 lets a phone on the same network in)
set -euo pipefail
cd "$(dirname "$0")/.."

serve=0
host=127.0.0.1
port=8000
while [ $# -gt 0 ]; do
  case "$1" in
    --serve) serve=1 ;;
    --host)
      [ $# -ge 2 ] || { echo "web.sh: --host needs an address (like 0.0.0.0)" >&2; exit 2; }
      host="$2"; shift ;;
    --port)
      [ $# -ge 2 ] || { echo "web.sh: --port needs a number" >&2; exit 2; }
      port="$2"; shift ;;
    -h|--help) sed -n '2,6p' "$0"; exit 0 ;;
    *) echo "web.sh: unknown argument \"$1\" (expected --serve, --host ADDR, --port N)" >&2; exit 2 ;;
  esac
  shift
done

if ! command -v emcc >/dev/null; then
  echo "web.sh: emcc not found; install Debian's emscripten (apt-get install emscripten)" >&2
  exit 1
fi
# The optimizer step of Debian's emscripten finds its JavaScript modules only through this.
export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web -j "${AIRPORT_JOBS:-$(nproc)}"

# What a phone downloads, as a server compressing with brotli sends it.
if command -v brotli >/dev/null; then
  total=0
  for f in build/web/index.html build/web/game.js build/web/game.wasm build/web/game.data \
           build/web/manifest.webmanifest build/web/sw.js build/web/icons/*.png; do
    total=$((total + $(brotli -c -q 11 "$f" | wc -c)))
  done
  echo "web.sh: build/web/ is $(du -sb build/web | cut -f1) bytes, $total bytes compressed with brotli"
fi

if [ "$serve" = 1 ]; then
  echo "web.sh: serving build/web/ on http://$host:$port/ (Ctrl-C stops)"
  exec python3 -m http.server "$port" --bind "$host" --directory build/web
fi
