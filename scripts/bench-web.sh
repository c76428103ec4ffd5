#!/usr/bin/env bash
# The page's real-time range beside native quivel's, measured in one run:
# ticks per second of index.html?bare and of the page with the studio in
# headless chromium (SwiftShader's WebGL), and of native quivel under a
# private Xvfb (Mesa's llvmpipe), at each NZ = NXY given, taking turns size
# by size. Chromium runs pinned to QUIVEL_BENCH_CORES (0-3 by default: four
# cores), native quivel pinned to the same cores. Prints a markdown table;
# docs/web.md gives it with the machine it was measured on.
#
#   scripts/bench-web.sh [K...]     (default: 10 112 200 250 300)
#
# Each page run is a fresh browser on a copy of the page whose quivel.cfg
# has NZ = NXY = K; the window is QUIVEL_BENCH_WINDOW seconds (10) after
# 3 s of warm-up that follow the first tick. The studio page forms its
# verdict before its first tick, so its first-tick column counts the
# analysis.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cores=${QUIVEL_BENCH_CORES:-0-3}
window=${QUIVEL_BENCH_WINDOW:-10}
case "${1:-}" in
  --help | -h)
    echo "usage: scripts/bench-web.sh [K...]     (default: 10 112 200 250 300)"
    echo "The page's ticks per second at each NZ = NXY = K beside native quivel's, as a markdown table."
    exit 0 ;;
  -*) echo "bench-web: unknown option $1" >&2; exit 2 ;;
esac
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10 112 200 250 300)

source scripts/deps.sh
source tests/support/stop-job.sh
quivel_install "${quivel_packages[@]}" "${quivel_web_test_packages[@]}"
command -v npm >/dev/null 2>&1 || quivel_install npm

echo "bench-web: building build-web/ and native quivel with its swap probe" >&2
scripts/build-web.sh >/dev/null
bench_build=${QUIVEL_BENCH_BUILD:-$root/build-bench}
cmake -S . -B "$bench_build" -DCMAKE_BUILD_TYPE=Release -DQUIVEL_BUILD_TESTS=OFF \
  -DQUIVEL_BUILD_LAB=ON -DQUIVEL_BUILD_BENCH=ON >/dev/null
cmake --build "$bench_build" -j "${QUIVEL_BENCH_JOBS:-4}" --target quivel quivel_swap_probe >/dev/null
quivel_puppeteer

work=$(mktemp -d "${TMPDIR:-/tmp}/quivel-bench-web.XXXXXX")
server=
finish() {
  stop_job "$server"
  rm -rf "$work"
}
trap finish EXIT

mounts=()
for k in "${sizes[@]}"; do
  copy=$work/k$k
  mkdir -p "$copy"
  cp build-web/quivel.js build-web/quivel.wasm build-web/quivel-studio.js build-web/quivel-studio.wasm "$copy"
  sed "s/^NZ .*/NZ $k/; s/^NXY .*/NXY $k/" data/quivel.cfg >"$work/k$k.cfg"
  (cd "$copy" && python3 "$root/app/web/pack_data.py" "$(em-config EMSCRIPTEN_ROOT)/tools/file_packager.py" \
    quivel.data quivel-data.js "$work/k$k.cfg@quivel.cfg" "$root/data/explosion.obj@explosion.obj" \
    "$root/data/explosion.mtl@explosion.mtl" >/dev/null 2>&1)
  python3 app/web/make_page.py app/web build-web/npm/node_modules/uplot/dist "$copy"
  mounts+=(--mount "k$k=$copy")
done

python3 -u scripts/serve-web.py build-web --port 0 "${mounts[@]}" >"$work/server.log" 2>&1 &
server=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's/^serving on \([0-9]*\)$/\1/p' "$work/server.log")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { cat "$work/server.log" >&2; exit 1; }

page() {  # page K QUERY: ticks/s, first tick in s, heap in MiB
  taskset -c "$cores" node tests/web/page_bench.js "http://127.0.0.1:$port/k$1/index.html$2" 3 "$window"
}
native() {  # native K: ticks/s and peak resident memory in MiB
  local line
  line=$(QUIVEL_BENCH_BUILD=$bench_build QUIVEL_BENCH_QUIVEL=$bench_build/app/quivel \
    taskset -c "$cores" tests/support/with-xvfb.sh bash scripts/bench.sh __measure_run "$1" - 3 "$window")
  awk '{ printf "%s %.0f\n", $2, $5 / 1024 }' <<<"$line"
}

echo "| NZ = NXY | ?bare ticks/s | studio ticks/s | native ticks/s | studio's first tick, s | page heap (studio), MiB | native peak RSS, MiB |"
echo "|---|---|---|---|---|---|---|"
for k in "${sizes[@]}"; do
  echo "bench-web: NZ = NXY = $k" >&2
  read -r bare _ _ <<<"$(page "$k" '?bare')"
  read -r studio first heap <<<"$(page "$k" '')"
  read -r nat rss <<<"$(native "$k")"
  echo "| $k | $bare | $studio | $nat | ${first:-} | ${heap:-} | $rss |"
done
echo "bench-web: chromium and quivel pinned to cores $cores; $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'); load average $(cut -d' ' -f1-3 /proc/loadavg)" >&2
