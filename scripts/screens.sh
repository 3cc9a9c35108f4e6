#!/usr/bin/env bash
# Takes the README's screens again, at phone size (540x960), into docs/screens/: the four of
# "Where the action is" (fresh-install, fuel-site-built, returning-start, whole-wing), and
# payout.png (a counter's pile being collected: the "+N" over the player, coins flying to the
# pill), payment.png (the first pad being paid: its "-N"), shop.png (the Manager shop open, each
# card's effect) and welcome-back.png (the "Welcome back" coins flying to the pill). Each starts
# from a save folder written here and walks with scripted keys, replayed frame by frame at 60
# a second, so the same build takes the same pictures. Needs the release build; starts its own
# Xvfb when there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."
exe="${AIRPORT_EXE:-build/release/airport}"
out=docs/screens
tmp="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  display=":$((90 + RANDOM % 100))"
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY="$display"
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
  done
fi
mkdir -p "$out"

# save NAME 'json ints' ['json strings']: a save folder with the first wing's fuel site, counter
# and plane built (unless the ints say otherwise) and the shop's first camera pan already seen.
save() {
  mkdir -p "$tmp/$1"
  printf '{"version": 1, "ints": {"FirstInitGAPrefKey": 1, "Level": 1, "lookManager0": 0, %s}, "floats": {}, "strings": {%s}}\n' \
    "$2" "${3:-}" >"$tmp/$1/prefs.json"
}
# shot NAME FRAMES 'json input events'
shot() {
  printf '[%s]\n' "$3" >"$tmp/$1.json"
  "$exe" --frames "$2" --fps 60 --input "$tmp/$1.json" --data-dir "$tmp/$1" --screen 540x960 --mute \
    --screenshot "$out/$1.png" >"$tmp/$1.log" 2>&1 || { cat "$tmp/$1.log"; exit 1; }
  echo "$out/$1.png"
}

# 24 pieces wait on the counter's pile (laid again 1.5 s after the start); a step right and
# the player stands in it.
save payout '"ori0": 0, "cus0": 0, "plane0": 0, "CheckMoney0": 24, "Coin": 480'
shot payout 165 '{"frame": 100, "type": "keydown", "key": "D"}, {"frame": 112, "type": "keyup", "key": "D"}'

# A fresh install: up and left onto the first pad, a few coins in.
save payment '"Coin": 1000'
shot payment 140 '{"frame": 20, "type": "keydown", "key": "W"}, {"frame": 20, "type": "keydown", "key": "A"},
  {"frame": 44, "type": "keyup", "key": "A"}, {"frame": 54, "type": "keyup", "key": "W"}'

# Down and left from the wing's centre onto the Manager shop's pad.
save shop '"ori0": 0, "cus0": 0, "plane0": 0, "manager0": 0, "hr0": 0, "Coin": 4200'
shot shop 260 '{"frame": 20, "type": "keydown", "key": "S"}, {"frame": 20, "type": "keydown", "key": "A"},
  {"frame": 94, "type": "keyup", "key": "A"}, {"frame": 188, "type": "keyup", "key": "S"}'

# An hour away with a hired clerk; Collect tapped (540x960 shows the 1080x1920 canvas at half).
save welcome-back '"ori0": 0, "cus0": 0, "plane0": 0, "manager0": 0, "hr0": 0, "checker0": 2, "Coin": 300' \
  "\"SavedAt\": \"$(($(date +%s) - 3600))\""
shot welcome-back 52 '{"frame": 40, "type": "press", "x": 270, "y": 430}, {"frame": 42, "type": "release", "x": 270, "y": 430}'

# Where the action is: a fresh install as it opens; the first fuel site just popped in after
# the walk of the payment shot; a returning player's start beside a wing with its first sites
# built; and that wing built, from its centre.
mkdir -p "$tmp/fresh-install"
shot fresh-install 120 ''
save fuel-site-built '"Coin": 1000'
shot fuel-site-built 250 '{"frame": 20, "type": "keydown", "key": "W"}, {"frame": 20, "type": "keydown", "key": "A"},
  {"frame": 44, "type": "keyup", "key": "A"}, {"frame": 54, "type": "keyup", "key": "W"}'
save returning-start '"ori0": 0, "cus0": 0, "Coin": 120'
shot returning-start 120 ''
save whole-wing '"ori0": 0, "ori1": 0, "cus0": 0, "plane0": 0, "manager0": 0, "hr0": 0, "addPlane1": 0, "addPlane2": 0, "checker0": 1, "carrier0": 1, "Coin": 2500'
shot whole-wing 240 ''
