#!/usr/bin/env bash
# The README's screens show what they are taken for: scripts/screens.sh --check plays every shot
# headless from its save and scripted keys and searches the end's dump (the open shop's panel is
# up, the fuel and send-off steps show their counts, ...). Usage: screens_check.sh <airport-exe> <source-dir>
set -euo pipefail
exec bash "$2/scripts/screens.sh" --check "$1"
