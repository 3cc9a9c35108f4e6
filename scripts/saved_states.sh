#!/usr/bin/env bash
# Writes the saved states tests start long stretches of play from: the bot plays LEVEL from the
# store in START (a fresh install when left out) and, as each zone KEY is unlocked, the game
# saves and its store is copied to tests/data/saves/LEVEL/KEY/prefs.json. The bot stays on the
# airport it starts on, unless a KEY is airportN: the start of level N's airport, as GO leaves it.
#   scripts/saved_states.sh build/release/airport Level1 ori2,ori4,addPlane12 80
#   scripts/saved_states.sh build/release/airport Level2 airport2 30 tests/data/saves/Level1/addPlane12
#   scripts/saved_states.sh build/release/airport Level2 ori2,ori4,addPlane12,addPlane15 80 tests/data/saves/Level2/airport2
#   scripts/saved_states.sh build/release/airport Level3 airport3 40 tests/data/saves/Level2/addPlane15
#   scripts/saved_states.sh build/release/airport Level3 ori2,ori4,addPlane12 110 tests/data/saves/Level3/airport3
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 4 ]; then
  echo "usage: $0 AIRPORT_BINARY LEVEL KEY,KEY,... MINUTES [START_DATA_FOLDER]" >&2
  exit 2
fi
binary="$1" level="$2" keys="$3" minutes="$4" start="${5:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data"
if [ -n "$start" ]; then cp "$start/prefs.json" "$work/data/"; fi
stay=--stay
if [[ ",$keys," =~ ,airport[0-9]+, ]]; then stay=; fi
"$binary" --headless --autoplay $stay --seed 7 --minutes "$minutes" --data-dir "$work/data" --report "$work/report.json" \
  --save-after "$keys" --saves "$work/saves"
IFS=, read -ra wanted <<<"$keys"
for key in "${wanted[@]}"; do
  if [ ! -f "$work/saves/$key/prefs.json" ]; then
    echo "$0: the bot did not unlock $key within $minutes minutes" >&2
    exit 1
  fi
done
mkdir -p "tests/data/saves/$level"
for key in "${wanted[@]}"; do
  mkdir -p "tests/data/saves/$level/$key"
  cp "$work/saves/$key/prefs.json" "tests/data/saves/$level/$key/"
done
echo "saved states of $level: ${wanted[*]}"
