#!/usr/bin/env bash
# Valgrind memcheck of quivel from start-up to Escape, on a private Xvfb:
# start-up, a pushed ball, the springs view, then Escape. Passes when quivel
# exits with status 0 and memcheck finds no invalid read or write, no use of
# an unset value and no block lost by our own code (the window system's and
# the driver's own blocks are listed in tests/support/valgrind.supp).
#
#   scripts/memcheck.sh [BUILD_DIR]     (default build-hard; built if missing)
#
# Writes the full report to BUILD_DIR/memcheck.log. Under memcheck start-up
# takes half a minute or more: the star textures are rendered in software.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

usage() {
  cat <<'USAGE'
usage: scripts/memcheck.sh [BUILD_DIR]
Runs quivel from BUILD_DIR (default build-hard, a RelWithDebInfo build made if
missing) under valgrind memcheck, from start-up to Escape, and fails on any
memory error or leak of quivel's own code. Prints a progress line every 10 s.
USAGE
}
case $# in
  0) ;;
  1)
    case $1 in
      --help | -h) usage; exit 0 ;;
      -*) echo "memcheck: unknown option '$1'" >&2; usage >&2; exit 2 ;;
    esac ;;
  *) echo "memcheck: one argument at most" >&2; usage >&2; exit 2 ;;
esac
build=${1:-build-hard}
case $build in /*) ;; *) build=$root/$build ;; esac

source scripts/deps.sh
source scripts/progress.sh
quivel_install "${quivel_packages[@]}" "${quivel_memcheck_packages[@]}"
if [ ! -x "$build/app/quivel" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build" -j "$(nproc)" --target quivel
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quivel-memcheck.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp data/* "$work/"
report=$build/memcheck.log

cat >"$work/drive.sh" <<DRIVE
set -u
cd "$work"
valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect \\
  --errors-for-leak-kinds=definite,indirect --track-origins=yes --num-callers=40 \\
  --keep-debuginfo=yes --suppressions="$root/tests/support/valgrind.supp" \\
  --error-exitcode=99 --log-file="$report" "$build/app/quivel" 2>"$work/stderr.log" &
pid=\$!
for _ in \$(seq 600); do
  grep -q "Sphere init" "$work/stderr.log" 2>/dev/null && break
  kill -0 \$pid 2>/dev/null || break
  sleep 1
done
sleep 3
xdotool keydown KP_8 sleep 1 keyup KP_8 key 3 sleep 1 key 3 sleep 1 key Escape
wait \$pid
DRIVE
# Under memcheck start-up alone takes half a minute or more.
describe() {
  local phase="starting"
  grep -q "Sphere init...finished" "$work/stderr.log" 2>/dev/null && phase="taking the input"
  echo "memcheck: $1 s under valgrind, quivel $phase"
}
status=0
tests/support/with-xvfb.sh bash "$work/drive.sh" &
drive=$!
quivel_progress "$drive" describe &
ticker=$!
wait "$drive" || status=$?
wait "$ticker" || true
grep -E 'ERROR SUMMARY|definitely lost:|indirectly lost:|possibly lost:|suppressed:' "$report" | sed 's/^==[0-9]*== //'
if [ "$status" -ne 0 ]; then
  echo "memcheck: FAIL: status $status (99: memcheck found errors); see $report" >&2
  tail -n 20 "$work/stderr.log" >&2
  exit 1
fi
echo "memcheck: passed; full report in $report"
