#!/usr/bin/env bash
# tick-work.sh: the work of a tick, quivel against quivel-studio, side by
# side. Each round runs quivel and then the studio at NZ = NXY = K, each
# under its own Xvfb, and takes every drawn tick's time from the tick's
# first SDL call (SDL_GetRelativeMouseState) to the swap's return through
# the preloaded probe (bench/swap_probe.c, QUIVEL_TICK_PROBE_LOG), after a
# warm-up. Prints each run's median and the studio's median over quivel's.
#
#   scripts/tick-work.sh [--build DIR] [--k K] [--rounds N] [--seconds S] [--warm S]
#                        [--cores LIST]
#
# --cores pins both programs (taskset) to the same cores. The warm-up (10 s
# by default) lets the studio's start-up verdict end first: it runs on
# threads of its own, beside the frame's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
k=290
rounds=3
seconds=8
warm=10
cores=
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --k) k=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --warm) warm=$2; shift 2 ;;
    --help | -h)
      echo "usage: scripts/tick-work.sh [--build DIR] [--k K] [--rounds N] [--seconds S] [--warm S] [--cores LIST]"
      echo "The work of a tick, quivel against quivel-studio at NZ = NXY = K, side by side."
      exit 0 ;;
    *) echo "tick-work: unknown argument $1" >&2; exit 2 ;;
  esac
done
probe=$build/bench/libquivel_swap_probe.so
for f in "$probe" "$build/app/quivel" "$build/studio/quivel-studio"; do
  [ -e "$f" ] || { echo "tick-work: no $f (build it first)" >&2; exit 1; }
done
pin=()
[ -n "$cores" ] && pin=(taskset -c "$cores")

# One run of PROGRAM in a scratch folder; prints the ticks' work in ms, one a line.
one_run() {
  local program=$1 dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/quivel-tickwork.XXXXXX")
  cp -r "$root/data/." "$dir/"
  sed -e "s/^NZ .*/NZ $k/" -e "s/^NXY .*/NXY $k/" "$root/data/quivel.cfg" >"$dir/quivel.cfg"
  (
    cd "$dir"
    QUIVEL_TICK_PROBE_LOG="$dir/ticks" LD_PRELOAD="$probe" \
      "${pin[@]}" "$root/tests/support/with-xvfb.sh" timeout -s INT "$((warm + seconds))" \
      "$program" quivel.cfg >/dev/null 2>&1 || true
  )
  python3 - "$dir/ticks" "$warm" <<'PY'
import sys
rows = [tuple(map(int, l.split())) for l in open(sys.argv[1]) if l.strip()]
if rows:
    t0 = rows[0][0]
    for s, e in rows:
        if s - t0 >= float(sys.argv[2]) * 1e9:
            print((e - s) / 1e6)
PY
  rm -rf "$dir"
}

median() { sort -g | awk '{a[NR] = $1} END {if (NR == 0) print "nan"; else print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2)}'; }

echo "tick work at NZ = NXY = $k, $rounds rounds of $seconds s after $warm s${cores:+, cores $cores}"
for round in $(seq "$rounds"); do
  q=$(one_run "$build/app/quivel")
  s=$(one_run "$build/studio/quivel-studio")
  qm=$(echo "$q" | median)
  sm=$(echo "$s" | median)
  echo "round $round: quivel $qm ms ($(echo "$q" | grep -c .) ticks), studio $sm ms ($(echo "$s" | grep -c .) ticks), studio / quivel $(awk -v a="$sm" -v b="$qm" 'BEGIN {printf "%.3f", a / b}'), load $(cut -d' ' -f1 /proc/loadavg)"
done
