#!/usr/bin/env bash
# Builds the web page into build/web/ (page, game.js, game.wasm, game.data with the resources,
# manifest, icons, service worker) with Debian's emscripten, puts a brotli (.br) and a gzip (.gz)
# copy beside each file a server should send compressed, and reports the download size.
#   scripts/web.sh                       build
#   scripts/web.sh --serve [--host ADDR] build, then serve it on http://ADDR:8000 (127.0.0.1 by
#                                        default; 0.0.0.0 lets a phone on the same network in)
#                                        with the compressed copies (scripts/web-serve.py)
#   scripts/web.sh --serve --log         ... printing a line for every answer it sends
set -euo pipefail
cd "$(dirname "$0")/.."

serve=0
log=()
host=127.0.0.1
port=8000
while [ $# -gt 0 ]; do
  case "$1" in
    --serve) serve=1 ;;
    --log) log=(--log) ;;
    --host)
      [ $# -ge 2 ] || { echo "web.sh: --host needs an address (like 0.0.0.0)" >&2; exit 2; }
      host="$2"; shift ;;
    --port)
      [ $# -ge 2 ] || { echo "web.sh: --port needs a number" >&2; exit 2; }
      port="$2"; shift ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    *) echo "web.sh: unknown argument \"$1\" (expected --serve, --host ADDR, --port N, --log)" >&2; exit 2 ;;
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

# The compressed copies, made again only when their file changed. What a phone downloads is
# then what a server sends with them.
total=0
for f in build/web/index.html build/web/game.js build/web/game.wasm build/web/game.data \
         build/web/manifest.webmanifest build/web/sw.js; do
  if [ ! "$f.br" -nt "$f" ]; then
    if command -v brotli >/dev/null; then brotli -f -n -q 11 -o "$f.br" "$f"; else rm -f "$f.br"; fi
  fi
  [ "$f.gz" -nt "$f" ] || gzip -9 -n -c "$f" >"$f.gz"
  if [ -e "$f.br" ]; then total=$((total + $(wc -c <"$f.br"))); else total=$((total + $(wc -c <"$f.gz"))); fi
done
for f in build/web/icons/*.png; do total=$((total + $(wc -c <"$f"))); done
# Readable by whatever serves them (brotli keeps its output private, a tight umask would too).
chmod -R a+rX build/web
echo "web.sh: a phone downloads $total bytes (compressed as scripts/web-serve.py sends them)"

if [ "$serve" = 1 ]; then
  exec python3 scripts/web-serve.py build/web --host "$host" --port "$port" "${log[@]}"
fi
