#!/usr/bin/env bash
# The browser test of the web build: builds the page (scripts/web.sh, incremental) and plays it
# in headless Chromium (page_test.mjs). Without emscripten, Chromium or the test's npm packages
# it is skipped (exit 77) with a note of what to install, unless AIRPORT_REQUIRE_WEB=1 (CI),
# where a missing tool is a failure. Usage: page_test.sh <source-dir>
set -euo pipefail
cd "$1"

missing=""
command -v emcc >/dev/null || missing+=" emscripten"
[ -x "${CHROMIUM:-/usr/bin/chromium}" ] || missing+=" chromium"
[ -d tests/web/node_modules/puppeteer-core ] || missing+=" puppeteer-core"
if [ -n "$missing" ]; then
  echo "web page test: missing$missing; scripts/deps.sh --web installs them"
  [ "${AIRPORT_REQUIRE_WEB:-0}" = 1 ] && exit 1
  exit 77
fi

# Quiet when it builds fine; the whole log when it does not.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! scripts/web.sh >"$log" 2>&1; then
  cat "$log"
  exit 1
fi
tail -n 1 "$log"
exec node tests/web/page_test.mjs build/web
