#!/usr/bin/env bash
# Runs the GL and end-to-end tests of the Release build (build/, or
# $QUIVEL_BUILD_DIR) against sdl12-compat, the SDL 1.2 built over SDL 2 that
# newer distributions ship in place of the classic library. Debian installs
# it beside classic SDL 1.2, in a folder of its own, so the same binaries run
# on either: this script points LD_LIBRARY_PATH at that folder.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/test-sdl12-compat.sh [--help]"
  echo "Installs libsdl1.2-compat if missing, builds the Release build and runs its"
  echo "GL and end-to-end tests (ctest -L 'gl|e2e') with sdl12-compat loaded."
}
case "${1:-}" in
  "") ;;
  --help | -h) usage; exit 0 ;;
  *) usage >&2; exit 2 ;;
esac

source scripts/deps.sh
quivel_install "${quivel_packages[@]}" "${quivel_sdl12_compat_packages[@]}"
library=$(dpkg -L libsdl1.2-compat | grep '/libSDL-1\.2\.so\.0$' | head -n 1)
if [ -z "$library" ]; then
  echo "test-sdl12-compat: libsdl1.2-compat holds no libSDL-1.2.so.0" >&2
  exit 1
fi
folder=$(dirname "$library")

build_dir=${QUIVEL_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQUIVEL_WERROR=ON >/dev/null
cmake --build "$build_dir" -j "$(nproc)"

# The run counts only if quivel really loads the compat library.
loaded=$(LD_LIBRARY_PATH=$folder ldd "$build_dir/app/quivel" | awk '/libSDL-1\.2\.so\.0/ {print $3}')
if [ "$loaded" != "$library" ]; then
  echo "test-sdl12-compat: quivel loads '$loaded', not $library" >&2
  exit 1
fi
echo "test-sdl12-compat: running the GL and end-to-end tests with $library"
LD_LIBRARY_PATH=$folder ctest --test-dir "$build_dir" -L 'gl|e2e' --output-on-failure \
  -j "$(nproc)" --timeout 600
