#!/usr/bin/env bash
# Windowed smoke test: opens the renderer gallery in a real window for five frames, saves the
# last one and checks the picture is a drawn scene (many colours) with the coin pill's gold
# coin near the top centre, every model drawn without a complaint from the renderer (the gallery
# holds every model; the desktop test checks each one's cell). Usage: windowed_screenshot.sh <airport-exe> <source-dir>
# Without a display it starts its own Xvfb when one is installed, else it says so and passes.
set -u
exe="$1"
src="$2"
tmp="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  if ! command -v Xvfb >/dev/null 2>&1; then
    echo "windowed_screenshot: skipped: no display and no Xvfb"
    exit 0
  fi
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      sleep 0.1
    done
    if [ -e "/tmp/.X11-unix/X$n" ]; then
      export DISPLAY=":$n" LIBGL_ALWAYS_SOFTWARE=1
      break
    fi
    kill "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
  done
  if [ -z "${DISPLAY:-}" ]; then
    echo "windowed_screenshot: skipped: could not start Xvfb"
    exit 0
  fi
fi

# A model that fails to build is logged and left out.
"$exe" --scene "$src/resources/scenes/gallery.json" --frames 5 --screenshot "$tmp/shot.png" --data-dir "$tmp/data" >"$tmp/run.log" 2>&1
code=$?
if [ "$code" -ne 0 ] || grep -q "renderer: .*model" "$tmp/run.log"; then
  cat "$tmp/run.log"
  echo "windowed_screenshot: the gallery did not draw every model (exit $code)"
  exit 1
fi
if [ ! -s "$tmp/shot.png" ]; then
  echo "windowed_screenshot: no screenshot written"
  exit 1
fi
if ! command -v python3 >/dev/null 2>&1; then
  echo "windowed_screenshot: screenshot written; pixels not checked (no python3)"
  exit 0
fi

python3 - "$tmp/shot.png" <<'PY'
import struct, sys, zlib

def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("windowed_screenshot: not a PNG file")
    pos, chunks, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        pos += 12 + length
    width, height, depth, colour = header[:4]
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None:
        sys.exit("windowed_screenshot: unexpected PNG format")
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = prev[x]
            c = prev[x - channels] if x >= channels else 0
            if kind == 1: line[x] = (line[x] + a) & 255
            elif kind == 2: line[x] = (line[x] + b) & 255
            elif kind == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, channels, rows

w, h, n, rows = read_png(sys.argv[1])
pixel = lambda x, y: tuple(rows[y][x * n:x * n + 3])
colours = {tuple(v // 16 for v in pixel(x, y)) for y in range(0, h, 3) for x in range(0, w, 3)}
gold = sum(1 for y in range(h // 12) for x in range(w * 3 // 8, w * 5 // 8)
           if (lambda r, g, b: r > 200 and 150 < g < 225 and b < 120)(*pixel(x, y)))
print(f"windowed_screenshot: {w}x{h}, {len(colours)} colours, {gold} gold pixels at the top centre")
if len(colours) < 40:
    sys.exit("windowed_screenshot: the screenshot looks blank")
if gold < 50:
    sys.exit("windowed_screenshot: no coin pill at the top centre")
PY
