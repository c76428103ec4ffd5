#!/usr/bin/env bash
# Builds and tests the headless parts in build-headless/, as on a machine
# without SDL or OpenGL: the core, quivel-lab, the studio's decisions and
# their tests. The configure step must not find either library, so a part
# of the core that reached for one would fail to build here.
set -euo pipefail
cd "$(dirname "$0")/.."
case "$#:${1:-}" in
  0:) ;;
  1:--help | 1:-h)
    echo "usage: scripts/test-headless.sh"
    echo "Builds the core, quivel-lab and the studio's core in build-headless/ without SDL or OpenGL, and runs their tests."
    exit 0 ;;
  *) echo "test-headless: unknown arguments: $*" >&2; exit 2 ;;
esac
source scripts/deps.sh
quivel_install "${quivel_packages[@]}"

jobs=$(nproc)
cmake -S . -B build-headless -DCMAKE_BUILD_TYPE=Release -DQUIVEL_WERROR=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_OpenGL=ON -DCMAKE_DISABLE_FIND_PACKAGE_SDL=ON \
  -DQUIVEL_BUILD_BENCH=OFF >/dev/null
cmake --build build-headless -j "$jobs"
ctest --test-dir build-headless --output-on-failure -j "$jobs" --timeout 600
