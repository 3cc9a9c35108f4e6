#!/usr/bin/env bash
# Takes the README's screens again, at phone size (540x960), into docs/screens/: those of
# "Where the action is" (fresh-install, first-carry: the first plane's fuel step with barrels in
# hand, send-off: the send-off step on the departure pad with what the plane still lacks,
# returning-start, whole-wing), and
# payout.png (a counter's pile being collected: the "+N" over the player, coins flying to the
# pill), payment.png (the first pad being paid: its "-N"), shop.png (the Manager shop open, each
# card's effect) and welcome-back.png (the "Welcome back" coins flying to the pill). Each starts
# from a save folder written here and walks with scripted keys, replayed frame by frame at 60
# a second, so the same build takes the same pictures. Needs the release build; starts its own
# Xvfb when there is no display.
#   scripts/screens.sh --check [AIRPORT_EXE]   plays every shot headless instead and checks that
#                                              each shows what it is taken for (the test suite runs it)
set -euo pipefail
cd "$(dirname "$0")/.."
exe="${AIRPORT_EXE:-build/release/airport}"
check=""
if [ "${1:-}" = "--check" ]; then
  check=1
  exe="${2:-$exe}"
fi
out=docs/screens
tmp="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
if [ -z "$check" ] && [ -z "${DISPLAY:-}" ]; then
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

# save NAME 'json ints' ['json strings']: a save folder with what the ints build (each zone's key
# with 0 left to pay; a zone rebuilds only with the zones before it) and the shops' first camera
# pans already seen.
save() {
  mkdir -p "$tmp/$1"
  printf '{"version": 1, "ints": {"FirstInitGAPrefKey": 1, "Level": 1, "lookManager0": 0, "lookHR0": 0, %s}, "floats": {}, "strings": {%s}}\n' \
    "$2" "${3:-}" >"$tmp/$1/prefs.json"
}
# shot NAME FRAMES 'json input events' ['what the picture must show']: the picture, or with --check
# the same play headless, its end dumped and searched for that (a pattern over the dump's objects
# written without spaces: "active":true,...,"path":"..." or "path":"...","position":...,"text":"...").
shot() {
  printf '[%s]\n' "$3" >"$tmp/$1.json"
  if [ -n "$check" ]; then
    "$exe" --headless --frames "$2" --fps 60 --input "$tmp/$1.json" --data-dir "$tmp/$1" --screen 540x960 \
      --dump "$tmp/$1.dump.json" >"$tmp/$1.log" 2>&1 || { cat "$tmp/$1.log"; exit 1; }
    if [ -n "${4:-}" ] && ! tr -d ' \n' <"$tmp/$1.dump.json" | grep -Eq -- "$4"; then
      echo "$0: the $1 shot does not show what it is taken for: $4" >&2
      exit 1
    fi
    echo "$1: ok"
    return
  fi
  "$exe" --frames "$2" --fps 60 --input "$tmp/$1.json" --data-dir "$tmp/$1" --screen 540x960 --mute \
    --screenshot "$out/$1.png" >"$tmp/$1.log" 2>&1 || { cat "$tmp/$1.log"; exit 1; }
  echo "$out/$1.png"
}
# The object at PATH is switched on.
shows() { printf '"active":true,"components":\\[[^]]*\\],"name":"[^"]*","path":"%s"' "$1"; }
# The object at PATH is switched on and its text matches TEXT (a pattern).
says() { printf '"active":true,"components":\\[[^]]*\\],"name":"[^"]*","path":"%s","position":\\[[^]]*\\],("size":\\[[^]]*\\],)?"text":"%s"' "$1" "$2"; }

# 24 pieces wait on the counter's pile (laid again 1.5 s after the start); a step right and
# the player stands in it.
save payout '"ori0": 0, "cus0": 0, "plane0": 0, "CheckMoney0": 24, "Coin": 480'
shot payout 165 '{"frame": 100, "type": "keydown", "key": "D"}, {"frame": 112, "type": "keyup", "key": "D"}'

# A fresh install: up and left onto the first pad, a few coins in.
save payment '"Coin": 1000'
shot payment 140 '{"frame": 20, "type": "keydown", "key": "W"}, {"frame": 20, "type": "keydown", "key": "A"},
  {"frame": 44, "type": "keyup", "key": "A"}, {"frame": 54, "type": "keyup", "key": "W"}'

# Down the lane from the wing's centre, between the two kiosks, then left onto the Manager
# shop's pad in front of its kiosk (the shop stands once the departure pad is paid, as the HR
# shop once the second plane is).
save shop '"ori0": 0, "cus0": 0, "plane0": 0, "ori1": 0, "manager0": 0, "addPlane1": 0, "hr0": 0, "Coin": 4200'
shot shop 300 '{"frame": 20, "type": "keydown", "key": "S"}, {"frame": 166, "type": "keyup", "key": "S"},
  {"frame": 166, "type": "keydown", "key": "A"}, {"frame": 218, "type": "keyup", "key": "A"}' \
  "$(shows HUD/Canvas/ShopPanel/Manager)"

# An hour away with a hired clerk; Collect tapped (540x960 shows the 1080x1920 canvas at half).
save welcome-back '"ori0": 0, "cus0": 0, "plane0": 0, "manager0": 0, "hr0": 0, "checker0": 2, "Coin": 300' \
  "\"SavedAt\": \"$(($(date +%s) - 3600))\""
shot welcome-back 52 '{"frame": 40, "type": "press", "x": 270, "y": 430}, {"frame": 42, "type": "release", "x": 270, "y": 430}'

# Where the action is: a fresh install as it opens; the first fuel site just popped in after
# the walk of the payment shot; a returning player's start beside a wing with its first sites
# built; and that wing built, from its centre.
mkdir -p "$tmp/fresh-install"
shot fresh-install 120 ''
# The first carry: the three first pads paid, left onto the Get station; with barrels in hand the
# fuel step leads on to the Put station and counts the tank.
save first-carry '"ori0": 0, "cus0": 0, "plane0": 0, "Coin": 740'
shot first-carry 700 '{"frame": 20, "type": "keydown", "key": "A"}, {"frame": 50, "type": "keyup", "key": "A"},
  {"frame": 640, "type": "keydown", "key": "W"}, {"frame": 668, "type": "keyup", "key": "W"}' \
  "$(says Level1/GuideMarker/Count '[0-6]/6')"
# The send-off step: fuel and passengers taught, the departure pad still to pay; the marker on it
# says what the plane lacks, under the plane's own gauge and count.
save send-off '"ori0": 0, "cus0": 0, "plane0": 0, "GuideDoneFuel": 1, "GuideDoneServe": 1, "Coin": 740'
shot send-off 200 '{"frame": 20, "type": "keydown", "key": "W"}, {"frame": 70, "type": "keyup", "key": "W"}' \
  "$(says Level1/GuideMarker/Count 0/6)"
save returning-start '"ori0": 0, "cus0": 0, "Coin": 120'
shot returning-start 120 ''
save whole-wing '"ori0": 0, "ori1": 0, "cus0": 0, "plane0": 0, "manager0": 0, "hr0": 0, "addPlane1": 0, "addPlane2": 0, "checker0": 1, "carrier0": 1, "Coin": 2500'
shot whole-wing 240 ''
