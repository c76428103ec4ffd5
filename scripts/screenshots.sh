#!/usr/bin/env bash
# Saves one picture of each of the sphere's views, and one of the ball
# deformed by a push, to docs/images/: surface, springs, forces, velocities,
# box and pushed (PNG, 800 x 600). Builds quivel first (Release, in build/ or
# $QUIVEL_BUILD_DIR) and runs it under its own Xvfb in a copy of data/.
#
# With the shipped quivel.cfg a push is gentle (FD 100): the ball mostly
# drifts, and the spring forces, even ten times enlarged, and the relative
# velocities stay below a pixel. The pushed, forces and velocities pictures
# are therefore taken with FD 4, a push 25 times as strong; the others use
# the shipped file.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_dir=${QUIVEL_BUILD_DIR:-build}
out=$root/docs/images

usage() {
  cat <<'USAGE'
usage: scripts/screenshots.sh
Builds quivel (Release) and saves docs/images/{surface,springs,forces,
velocities,box,pushed}.png, taken under a private Xvfb.
USAGE
}
case "$#:${1:-}" in
  0: | 1:--inside-xvfb) ;;
  1:--help | 1:-h) usage; exit 0 ;;
  *) echo "screenshots: unknown arguments: $*" >&2; usage >&2; exit 2 ;;
esac

if [ "${1:-}" != "--inside-xvfb" ]; then
  source scripts/deps.sh
  quivel_install "${quivel_packages[@]}"
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build_dir" -j "$(nproc)" --target quivel >/dev/null
  exec tests/support/with-xvfb.sh "$0" --inside-xvfb
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quivel-shots.XXXXXX")
pid=
stop() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
  fi
}
trap 'stop; rm -rf "$work"' EXIT

# start [FD]: quivel in a fresh copy of data/, optionally with another FD;
# returns once the ball has been drawn for a while.
start() {
  rm -rf "$work/run"
  mkdir "$work/run"
  cp data/* "$work/run"
  if [ -n "${1:-}" ]; then
    sed -i "s/^FD .*/FD $1/" "$work/run/quivel.cfg"
  fi
  (cd "$work/run" && exec "$root/$build_dir/app/quivel" 2>"$work/run/stderr.log") &
  pid=$!
  for _ in $(seq 600); do
    grep -q 'Sphere init...finished' "$work/run/stderr.log" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || { cat "$work/run/stderr.log" >&2; exit 1; }
    sleep 0.1
  done
  sleep 2  # a few frames, so the lights have reached OpenGL
}

mkdir -p "$out"
# The window stands where the window system put it (the top left with
# classic SDL 1.2, the middle of the screen with sdl12-compat).
shot() {
  local geometry
  geometry=$(xdotool search --name '^Spring Mass Damper System - Brannoc 2002$' \
    getwindowgeometry --shell | tr '\n' ' ')
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$geometry"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/$1.png"
  echo "saved $out/$1.png"
}
key() {
  xdotool key "$@"
  sleep 1
}
# shoot_while_held KEY SECONDS NAME: the keypad moves the ball only while a
# key is held, so the picture is taken before the release.
shoot_while_held() {
  xdotool keydown "$1"
  sleep "$2"
  shot "$3"
  xdotool keyup "$1"
}

start
shot surface              # as it starts: the lit surface
key 4 && shot box         # 4 swaps the surface for the bounding box
key 5 3 && shot springs   # box off, springs on: coloured by kind, unlit
stop

start 4
shoot_while_held KP_6 1.5 pushed  # the rim of the open pole dragged to the right
stop

start 4
key 4 5 1                 # forces alone
shoot_while_held KP_6 1.2 forces
key 1 2                   # velocities alone
shoot_while_held KP_4 1.2 velocities
stop
