#!/usr/bin/env bash
# A recording made by the native studio, for the page to replay: quivel-studio
# from build/, under the X server that tests/support/with-xvfb.sh started, on
# the shipped quivel.cfg with STMM 1, MLF 1.05 and FD 10, so that a push
# over-stretches springs and STMM 1 draws rand() for them. F9, keypad 8 held
# for two seconds and keypad 6 for one, 3.5 s of wobble (past tick 100, the first hash after the start), F9, Escape; the
# recording lands in OUT/native.rec, and what the studio itself answers for
# it in OUT/native-replay.txt.
# Usage: native_recording.sh QUIVEL_STUDIO OUT
set -euo pipefail
studio=$(realpath "$1")
out=$(realpath "$2")
here=$(cd "$(dirname "$0")/../.." && pwd)
source "$here/tests/support/stop-job.sh"
run=$(mktemp -d "${TMPDIR:-/tmp}/quivel-native-rec.XXXXXX")
cp "$here"/data/quivel.cfg "$here"/data/explosion.obj "$here"/data/explosion.mtl "$run"
sed -i -e 's/^STMM .*/STMM 1/' -e 's/^MLF .*/MLF 1.05/' -e 's/^FD .*/FD 10/' "$run/quivel.cfg"
(cd "$run" && exec "$studio" 2>"$run/stderr.log") &
pid=$!
stop() {
  stop_job "$pid"
  rm -rf "$run"
}
trap stop EXIT
for _ in $(seq 600); do
  grep -q 'quivel.cfg: ' "$run/stderr.log" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || { cat "$run/stderr.log" >&2; exit 1; }
  sleep 0.1
done
sleep 0.5
xdotool key F9
sleep 0.3
xdotool keydown KP_8
sleep 2
xdotool keyup KP_8 keydown KP_6
sleep 1
xdotool keyup KP_6
sleep 3.5
xdotool key F9
for _ in $(seq 100); do
  grep -q 'recording stopped' "$run/stderr.log" && break
  sleep 0.1
done
xdotool key Escape
wait "$pid"  # the studio's own status: 0 after Escape
pid=
cp "$run/quivel-studio-0000.rec" "$out/native.rec"
(cd "$out" && "$studio" --replay native.rec >native-replay.txt)
