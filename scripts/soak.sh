#!/usr/bin/env bash
# Soak run: the ASan + UBSan build of quivel (build-asan/) on a private Xvfb
# for a given time under a seeded random stream of keypad, Tab, digit, F1 and
# mouse events (keys and buttons held and released, at a human rate and in
# bursts), then Escape. Fails unless quivel exits with status 0, writes no
# sanitizer report, and its resident memory stops growing after the first
# seconds.
#
#   scripts/soak.sh [SECONDS] [SEED] [--warmup S] [--growth-kib N] [--rss-log FILE]
#
# Builds build-asan/ first if quivel is not there yet. Prints a progress line
# every 10 s.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'USAGE'
usage: scripts/soak.sh [SECONDS] [SEED] [--warmup S] [--growth-kib N] [--rss-log FILE]
Runs the ASan + UBSan build of quivel (build-asan/, built if missing) for
SECONDS (default 60) under a random input stream seeded with SEED (default 1),
then checks its exit status, its sanitizer reports and its memory.
  --warmup S        seconds after start-up before memory must stop growing
  --growth-kib N    allowed growth of the resident memory after the warm-up
  --rss-log FILE    also write every memory sample to FILE
USAGE
}
bad() {
  echo "soak: $1" >&2
  usage >&2
  exit 2
}
seconds=60
seed=1
positional=0
extra=()
while [ $# -gt 0 ]; do
  case $1 in
    --help | -h) usage; exit 0 ;;
    --warmup | --growth-kib | --rss-log)
      [ $# -ge 2 ] || bad "$1 needs a value"
      case $1 in --warmup | --growth-kib) [[ $2 =~ ^[0-9]+$ ]] || bad "$1 takes a whole number, not '$2'" ;; esac
      extra+=("$1" "$2")
      shift 2 ;;
    -*) bad "unknown option '$1'" ;;
    *)
      [[ $1 =~ ^[0-9]+$ ]] || bad "'$1' is not a whole number"
      case $positional in
        0) seconds=$1 ;;
        1) seed=$1 ;;
        *) bad "one argument too many: '$1'" ;;
      esac
      positional=$((positional + 1))
      shift ;;
  esac
done
[ "$seconds" -gt 0 ] || bad "SECONDS must be above 0"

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
  python3 scripts/soak.py build-asan/app/quivel data --seconds "$seconds" --seed "$seed" ${extra[@]+"${extra[@]}"}
