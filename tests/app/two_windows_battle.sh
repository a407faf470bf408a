#!/usr/bin/env bash
# Two real game windows on the display in $DISPLAY (a virtual one, without a window manager)
# meet in a random battle: taps on the battle button and on the random battle in each, as a
# player's, then pictures of the whole display while the battle starts, and again when it ends.
# Usage: two_windows_battle.sh GAME SETTINGS OUTDIR
#   (writes OUTDIR/a.log, b.log, shotN.png at the start, endN.png around the result)
set -u
game=$1 settings=$2 out=$3
export SKYHOP_SETTINGS=$settings
"$game" --data "$out/a" --seed 1 > "$out/a.log" 2>&1 & a=$!
sleep 1.5  # the first window hosts the room server
"$game" --data "$out/b" --seed 2 > "$out/b.log" 2>&1 & b=$!
trap 'kill $a $b 2>/dev/null; wait' EXIT
wa=$(timeout 20 xdotool search --sync --pid $a | head -1)
wb=$(timeout 20 xdotool search --sync --pid $b | head -1)
[ -n "$wa" ] && [ -n "$wb" ] || { echo "no windows"; exit 1; }
xdotool windowmove "$wa" 0 0 windowmove "$wb" 600 0
sleep 1.5
tap() { xdotool mousemove --window "$1" "$2" "$3"; sleep 0.1; xdotool mousedown 1; sleep 0.1; xdotool mouseup 1; sleep 0.3; }
# 540x960 windows: the battle button, then the random battle button of the battle screen.
tap "$wa" 270 680; tap "$wb" 270 680; sleep 1.5
tap "$wa" 270 600; sleep 1; tap "$wb" 270 600
for _ in $(seq 1 60); do grep -q "(2/2)" "$out/a.log" && break; sleep 0.25; done
grep -q "(2/2)" "$out/a.log" || { echo "the room never filled"; exit 1; }
for n in 1 2 3 4 5 6 7 8; do sleep 0.75; import -window root "$out/shot$n.png"; done
# Countdown, time limit, the final heights and the reveal: about 37 s after the start.
sleep 33
for n in $(seq 1 14); do sleep 1; import -window root "$out/end$n.png"; done
