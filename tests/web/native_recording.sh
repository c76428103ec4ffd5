#!/usr/bin/env bash
# Recordings made by the native studio, for the page to replay: quivel-studio
# from build/, under the X server that tests/support/with-xvfb.sh started, on
# the shipped quivel.cfg with STMM 1, MLF 1.05 and FD 10, so that a push
# over-stretches springs and STMM 1 draws rand() for them (with
# --no-alarm-pause, so that the ball runs on past them). Keypad 4 held for
# a second, then F9 on the wobbling ball, keypad 8 held for two seconds and
# keypad 6 for one, 3.5 s of wobble (past tick 100, the first hash after
# the start), F9: a recording from the ball as it stands, in OUT/native.rec.
# Then Shift+F9, keypad 2 held for a second, 1.5 s of wobble, F9: one from a
# fresh ball, in OUT/native-fresh.rec. Then M frees the mouse, Shift+F9,
# a press on the ball, a drag of 100 pixels right, 1 s held, the release and
# 1.5 s of wobble, F9: a fresh ball's recording with a grab, in
# OUT/native-grab.rec. Then Escape. What the studio itself answers for each
# is in OUT/native-replay.txt, OUT/native-fresh-replay.txt and
# OUT/native-grab-replay.txt.
# Usage: native_recording.sh QUIVEL_STUDIO OUT
set -euo pipefail
studio=$(realpath "$1")
out=$(realpath "$2")
source "$(dirname "$0")/native_run.sh"
native_folder
sed -i -e 's/^STMM .*/STMM 1/' -e 's/^MLF .*/MLF 1.05/' -e 's/^FD .*/FD 10/' "$run/quivel.cfg"
# The springs pass MLF at the first push: with the alarm's pause off the
# ball runs on through every push, as the recordings need.
native_start "$studio" 'quivel.cfg: ' --no-alarm-pause
sleep 0.5
xdotool keydown KP_4
sleep 1
xdotool keyup KP_4
xdotool key F9
sleep 0.3
xdotool keydown KP_8
sleep 2
xdotool keyup KP_8 keydown KP_6
sleep 1
xdotool keyup KP_6
sleep 3.5
xdotool key F9
stopped() {
  for _ in $(seq 100); do
    [ "$(grep -c 'recording stopped' "$run/stderr.log")" -ge "$1" ] && return
    sleep 0.1
  done
}
stopped 1
xdotool key shift+F9
sleep 0.3
xdotool keydown KP_2
sleep 1
xdotool keyup KP_2
sleep 1.5
xdotool key F9
stopped 2
# A point on the ball, right of the panel: the start camera sees the ball's
# centre a little below the window's middle.
window=$(xdotool search --name '^quivel-studio' | tail -1)
xdotool key m
xdotool key shift+F9
sleep 0.3
xdotool mousemove --window "$window" 400 330
sleep 0.2
xdotool mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove --window "$window" $((400 + 10 * step)) 330
  sleep 0.1
done
sleep 1
xdotool mouseup 1
sleep 1.5
xdotool key F9
stopped 3
xdotool key Escape
native_end
grep -q 'recording started: quivel-studio-0000.rec, from the ball as it stands' "$run/stderr.log" &&
  grep -q 'recording started: quivel-studio-0001.rec, from a fresh ball' "$run/stderr.log" &&
  grep -q 'grabbed mass [0-9]* at tick' "$run/stderr.log" &&
  grep -q 'let go of mass [0-9]* at tick' "$run/stderr.log" ||
  { cat "$run/stderr.log" >&2; exit 1; }
cp "$run/quivel-studio-0000.rec" "$out/native.rec"
cp "$run/quivel-studio-0001.rec" "$out/native-fresh.rec"
cp "$run/quivel-studio-0002.rec" "$out/native-grab.rec"
(cd "$out" && "$studio" --replay native.rec >native-replay.txt)
(cd "$out" && "$studio" --replay native-fresh.rec >native-fresh-replay.txt)
(cd "$out" && "$studio" --replay native-grab.rec >native-grab-replay.txt)
