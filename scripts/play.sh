#!/usr/bin/env bash
# Fresh machine to a running game: install what is missing, build the release, play.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target airport
exec build/release/airport "$@"
