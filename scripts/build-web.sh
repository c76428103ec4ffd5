#!/usr/bin/env bash
# Builds quivel for the browser in build-web/: the page (index.html,
# quivel-page.js, studio-page.js and uPlot), quivel-studio.js and
# quivel-studio.wasm (the studio for the page), quivel.js and quivel.wasm
# (quivel alone, for index.html?bare) and the data package (quivel-data.js,
# quivel.data). Installs Debian's emscripten first if it is missing, and
# uPlot from npm (the version app/web/package.json pins) into
# build-web/npm. Serve the folder over HTTP to run it: ./run.sh --web does
# both.
set -euo pipefail
cd "$(dirname "$0")/.."
case "$#:${1:-}" in
  0:) ;;
  1:--help | 1:-h)
    echo "usage: scripts/build-web.sh"
    echo "Builds the page for the browser in build-web/; ./run.sh --web serves it."
    exit 0 ;;
  *) echo "build-web: unknown arguments: $*" >&2; exit 2 ;;
esac
source scripts/deps.sh
quivel_install "${quivel_web_build_packages[@]}"
command -v npm >/dev/null 2>&1 || quivel_install npm

# uPlot, as pinned; no lockfile is written.
mkdir -p build-web/npm
cp app/web/package.json build-web/npm/package.json
wanted=$(node -p "require('./app/web/package.json').dependencies.uplot")
have=$(node -p "try { require('./build-web/npm/node_modules/uplot/package.json').version } catch (e) { '' }")
if [ "$have" != "$wanted" ]; then
  (cd build-web/npm && npm install --no-package-lock --no-audit --no-fund --loglevel=error >/dev/null)
fi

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
cmake --build build-web -j "$jobs" --target quivel quivel-studio quivel_page
