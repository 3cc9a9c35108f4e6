#!/usr/bin/env bash
# The game runs from anywhere once installed: `cmake --install` into a scratch prefix, then the
# installed binary, started from another folder, plays from the installed resources. Also: the
# build's binary plays from a resources folder given with --resources, and a missing one is a
# clear error. Usage: install.sh <airport-exe> <source-dir>
set -euo pipefail
exe="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

cmake --install "$(dirname "$exe")" --prefix "$tmp/prefix" >/dev/null
installed="$tmp/prefix/share/airport/resources"
[ -f "$installed/scenes/main.json" ] || { echo "install: no resources under $installed"; exit 1; }

(cd / && "$tmp/prefix/bin/airport" --headless --frames 3 --data-dir "$tmp/data" --dump "$tmp/installed.json")
grep -q "\"resources\": \"$installed\"" "$tmp/installed.json" ||
  { echo "install: the installed game did not play from $installed"; grep '"resources"' "$tmp/installed.json"; exit 1; }

cp -r "$installed" "$tmp/mine"
"$exe" --headless --frames 3 --resources "$tmp/mine" --data-dir "$tmp/data" --dump "$tmp/mine.json"
grep -q "\"resources\": \"$tmp/mine\"" "$tmp/mine.json" || { echo "install: --resources was not used"; exit 1; }

if "$exe" --headless --frames 3 --resources "$tmp/nowhere" --data-dir "$tmp/data" 2>"$tmp/err"; then
  echo "install: a missing --resources folder was accepted"; exit 1
fi
grep -q "nowhere" "$tmp/err" || { echo "install: the error does not name the folder:"; cat "$tmp/err"; exit 1; }
echo "install: OK"
