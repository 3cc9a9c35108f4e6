#!/bin/sh
# Runs COMMAND on the stand-in for a weak phone GPU, so every frame time is taken the same way:
# Mesa's software renderer with two rasteriser threads, the game process (its own threads and
# the rasteriser's) pinned to four cores of its own and the X server kept off them, as a
# phone's GPU does not share the CPU's cores.
#
#   scripts/stand-in.sh [--two-cores] COMMAND [ARGS...]
#
# --two-cores   everything on two cores, the X server included: a weak phone whose CPU and
#               GPU share them (the figures of `--quality low` there)
#
# Settings (environment):
#   STAND_IN_CORES    the game's cores (default 11-14; with --two-cores 12,13)
#   STAND_IN_DISPLAY  an X display to start for the command, e.g. :17: an Xvfb of 1280x1024 on
#                     the cores outside the game's (on the game's with --two-cores), stopped
#                     after. Without it the command uses $DISPLAY as it is; that X server
#                     should then run outside the game's cores.
#   STAND_IN_X_CORES  the cores of that Xvfb (default: those outside the game's; with
#                     --two-cores the game's), e.g. 8 to keep it off cores others build on
#
# Example: STAND_IN_DISPLAY=:17 scripts/stand-in.sh build/release/airport \
#            --scene resources/scenes/wing.json --screen 720x1280 --frames 300 --mute \
#            --record /tmp/wing.json --data-dir /tmp/wing-data
set -eu

two_cores=0
if [ "${1:-}" = "--two-cores" ]; then
  two_cores=1
  shift
fi
if [ $# -eq 0 ]; then
  sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi

if [ "$two_cores" = 1 ]; then
  cores="${STAND_IN_CORES:-12,13}"
else
  cores="${STAND_IN_CORES:-11-14}"
fi

# The cores this machine has, as taskset's list; the game's must be among them.
online=$(cat /sys/devices/system/cpu/online 2>/dev/null || echo "0-$(($(nproc) - 1))")
expand() {
  echo "$1" | tr ',' '\n' | while IFS=- read -r from to; do
    case "$from" in '' | *[!0-9]*) echo "stand-in: \"$1\" is not a list of cores (as 11-14 or 12,13)" >&2; exit 2 ;; esac
    case "${to:-$from}" in *[!0-9]*) echo "stand-in: \"$1\" is not a list of cores (as 11-14 or 12,13)" >&2; exit 2 ;; esac
    seq "$from" "${to:-$from}"
  done
}
game=$(expand "$cores")
all=$(expand "$online")
# Refuses a core of list $1 this machine does not have; $2 says which setting to change.
require_online() {
  for c in $1; do
    if ! echo "$all" | grep -qx "$c"; then
      echo "stand-in: core $c is not online here (online: $online); set $2" >&2
      exit 2
    fi
  done
}
require_online "$game" STAND_IN_CORES
others=$(echo "$all" | grep -vxF "$game" | paste -sd, -)

export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=2

xvfb_pid=""
stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
if [ -n "${STAND_IN_DISPLAY:-}" ]; then
  case "$STAND_IN_DISPLAY" in
    :[0-9]*) ;;
    *) echo "stand-in: STAND_IN_DISPLAY must be a display number as :17, got \"$STAND_IN_DISPLAY\"" >&2; exit 2 ;;
  esac
  if [ -n "${STAND_IN_X_CORES:-}" ]; then
    xcores="$STAND_IN_X_CORES"
    xlist=$(expand "$xcores")
    require_online "$xlist" STAND_IN_X_CORES
  elif [ "$two_cores" = 1 ] || [ -z "$others" ]; then
    xcores="$cores"
  else
    xcores="$others"
  fi
  trap stop_xvfb EXIT INT TERM
  taskset -c "$xcores" Xvfb "$STAND_IN_DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY="$STAND_IN_DISPLAY"
  # Ready once it answers (xdpyinfo when there is one), or after a second.
  i=0
  while [ $i -lt 50 ]; do
    if command -v xdpyinfo >/dev/null 2>&1; then
      xdpyinfo >/dev/null 2>&1 && break
    elif [ $i -ge 10 ]; then
      break
    fi
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      echo "stand-in: Xvfb on $STAND_IN_DISPLAY did not start (is the display taken?)" >&2
      exit 2
    fi
    sleep 0.1
    i=$((i + 1))
  done
fi

status=0
taskset -c "$cores" "$@" || status=$?
exit $status
