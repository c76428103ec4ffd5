#!/usr/bin/env bash
# Builds the programs, their libraries and the benchmarks with clang in
# build-clang/, warnings as errors: clang judges changes of sign and width
# where gcc lets some pass, so code clean on one compiler stays clean on
# both. It only compiles: the gcc build runs the tests. Clang's warnings
# come from its front end, so nothing is optimised.
set -euo pipefail
cd "$(dirname "$0")/.."
case "$#:${1:-}" in
  0:) ;;
  1:--help | 1:-h)
    echo "usage: scripts/build-clang.sh"
    echo "Builds the programs, libraries and benchmarks with clang in build-clang/, warnings as errors."
    exit 0 ;;
  *) echo "build-clang: unknown arguments: $*" >&2; exit 2 ;;
esac
source scripts/deps.sh
quivel_install "${quivel_packages[@]}" "${quivel_clang_packages[@]}"

jobs=$(nproc)
cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
  -DCMAKE_C_FLAGS_DEBUG=-O0 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQUIVEL_WERROR=ON -DQUIVEL_BUILD_TESTS=OFF >/dev/null
cmake --build build-clang -j "$jobs"
