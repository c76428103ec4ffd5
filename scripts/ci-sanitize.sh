#!/usr/bin/env bash
# Builds quivel with AddressSanitizer and UndefinedBehaviorSanitizer (the
# "asan" preset, in build-asan/) and runs the whole CTest suite under it,
# end-to-end tests included. Any sanitizer report, leaks included, fails the
# test that produced it. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  --help | -h)
    echo "usage: scripts/ci-sanitize.sh [CTEST-ARGUMENTS...]"
    echo "Builds the asan preset in build-asan/ and runs the CTest suite under ASan and UBSan;"
    echo "CTEST-ARGUMENTS (such as -R PATTERN) go to ctest."
    exit 0 ;;
esac
source scripts/deps.sh
quivel_install "${quivel_packages[@]}"
source scripts/sanitizer-env.sh

jobs=$(nproc)
cmake --preset asan
cmake --build --preset asan -j "$jobs"
# The instrumented build is slower, and the GL tests share the cores with
# their software renderer: allow longer than the Release run does.
LD_PRELOAD="$quivel_sanitizer_preload" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900 "$@"
