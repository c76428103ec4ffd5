#!/usr/bin/env bash
# Builds quivel for the browser in build-web/: index.html, quivel.js,
# quivel.wasm and the data package (quivel-data.js, quivel.data). Installs
# Debian's emscripten first if it is missing. Serve the folder over HTTP to
# run it: ./run.sh --web does both.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
quivel_install "${quivel_web_build_packages[@]}"

# Debian's emcc finds its JavaScript modules (acorn) on NODE_PATH, where a
# node installed from elsewhere does not look.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# emscripten's toolchain file, as emcmake passes it, without emcmake's echo
# of the command line on the error stream.
cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DQUIVEL_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE="$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake" >/dev/null
# Only the program and its page: the other programs are not built for the browser.
# At most four jobs: each emscripten compile and link is a node and a clang
# process of its own, heavy on memory.
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
cmake --build build-web -j "$jobs" --target quivel quivel_page
