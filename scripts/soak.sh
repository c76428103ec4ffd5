#!/usr/bin/env bash
# Soak run: the ASan + UBSan build of quivel (build-asan/) on a private Xvfb
# for a given time under a seeded random stream of keypad, Tab, digit, F1 and
# mouse events (keys and buttons held and released, at a human rate and in
# bursts), then Escape. Fails unless quivel exits with status 0, writes no
# sanitizer report, and its resident memory stops growing after the first
# seconds.
#
#   scripts/soak.sh [SECONDS] [SEED]      (defaults: 60 s, seed 1)
#
# Builds build-asan/ first if quivel is not there yet. Further options of
# scripts/soak.py may follow after SEED (e.g. --rss-log FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
seed=${2:-1}
shift 2 || shift $#

source scripts/deps.sh
quivel_install "${quivel_packages[@]}" python3
source scripts/sanitizer-env.sh
# Freed blocks wait in ASan's quarantine before reuse, and the software
# renderer frees a few MB a second, so with the default 256 MB quarantine the
# resident size climbs for a minute whatever the program does. A small
# quarantine still catches a use after free of anything freed recently and
# lets the memory check see real growth.
export ASAN_OPTIONS="$ASAN_OPTIONS:quarantine_size_mb=16"

if [ ! -x build-asan/app/quivel ]; then
  cmake --preset asan
  cmake --build --preset asan -j "$(nproc)" --target quivel
fi

LD_PRELOAD="$quivel_sanitizer_preload" tests/support/with-xvfb.sh \
  python3 scripts/soak.py build-asan/app/quivel data --seconds "$seconds" --seed "$seed" "$@"
