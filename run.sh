#!/usr/bin/env bash
# Installs what is missing, builds the Release build in build/ and starts
# quivel in data/, where quivel.cfg and explosion.obj are. Arguments are
# passed on to quivel. ./run.sh --studio starts quivel-studio the same way,
# with its pictures and recordings going to out/ (which git ignores), and
# builds quivel-lab beside it; ./run.sh --web builds and serves the browser
# version.
set -euo pipefail
cd "$(dirname "$0")"

# ./run.sh --web: the browser build's page, and only its files, served to
# this machine only. QUIVEL_WEB_PORT names the port, and a taken one is an
# error; without it the first free port from 8000 is taken.
if [ "${1:-}" = "--web" ]; then
  scripts/build-web.sh
  if [ -n "${QUIVEL_WEB_PORT:-}" ]; then
    exec python3 scripts/serve-web.py build-web --run-sh --port="$QUIVEL_WEB_PORT"
  fi
  exec python3 scripts/serve-web.py build-web --run-sh --port 8000 --next-free
fi

if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: no display (DISPLAY is not set): quivel needs an X display to open its window." >&2
  exit 2
fi

source scripts/deps.sh
quivel_install "${quivel_packages[@]}"

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
targets=(quivel)
binary=../build/app/quivel
if [ "${1:-}" = "--studio" ]; then
  shift
  targets=(quivel-studio quivel-lab)  # the lab reads what the studio records
  binary=../build/studio/quivel-studio
  case " $* " in
    *" --out "*) ;;
    *) set -- --out ../out "$@" ;;  # never into data/, beside the files it reads
  esac
fi
cmake --build build -j "$jobs" --target "${targets[@]}"

# quivel draws with OpenGL through X: without this SDL falls back to a text
# console driver when the display cannot be reached, and only then fails.
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-x11}
cd data
exec "$binary" "$@"
