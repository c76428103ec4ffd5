#!/usr/bin/env bash
# Tests quivel's browser build in Debian's chromium (headless, SwiftShader
# WebGL) through puppeteer-core: builds build-web/ and a copy of its page
# with a quivel.cfg that cannot make a lattice, photographs the native build
# under Xvfb for the comparison, makes a recording with the native studio
# for the page to replay, builds quivel-lab for the verdicts the page's are
# held to, draws the native rand() for some seeds, serves the page with
# scripts/serve-web.py on 127.0.0.1 at a free port (the copy at
# /bad-config/) and runs tests/web/web_test.js. Then it copies
# the build's table of the page's sizes (build-web/sizes.md) into the web
# documentation. Prints "N passed, M failed" last; exits non-zero on any
# failure.
#
#   --picture  also writes docs/images/web-vs-native.png: the page's start
#              and springs views beside the native build's; and
#              docs/images/web-grab.png: a grab held in the page
#   --measure  also measures the pace over 20 s windows, with the studio and
#              in ?bare (20 s more each), for the figures in docs/web.md
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
picture=0
export QUIVEL_WEB_MEASURE=0
for arg in "$@"; do
  case "$arg" in
    --picture) picture=1 ;;
    --measure) QUIVEL_WEB_MEASURE=1 ;;
    --help | -h)
      echo "usage: scripts/test-web.sh [--picture] [--measure]"
      echo "Builds the page, serves it and runs its tests in headless chromium beside native quivel;"
      echo "--picture also writes docs/images/web-vs-native.png and web-grab.png, --measure also"
      echo "measures the pace over 20 s windows for the figures in docs/web.md."
      exit 0 ;;
    *) echo "usage: scripts/test-web.sh [--picture] [--measure]" >&2; exit 2 ;;
  esac
done

source scripts/deps.sh
source tests/support/stop-job.sh
quivel_install "${quivel_packages[@]}" "${quivel_web_test_packages[@]}"
command -v npm >/dev/null 2>&1 || quivel_install npm

scripts/build-web.sh >/dev/null
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target quivel quivel-studio quivel-lab >/dev/null

quivel_puppeteer

work=$(mktemp -d "${TMPDIR:-/tmp}/quivel-web.XXXXXX")
server=
finish() {
  stop_job "$server"
  rm -rf "$work"
}
trap finish EXIT

# The test builds: the same program and page, another data package each:
# bad-config/ with a quivel.cfg that cannot make a lattice, big-ball/ with
# NZ = NXY = 200, huge-ball/ with NZ = NXY = 501, past the page's memory
# limit. What the packager says is kept: the test wants nothing.
page_copy() {  # page_copy NAME CONFIG_FILE
  local copy=$work/$1
  mkdir -p "$copy"
  cp build-web/quivel.js build-web/quivel.wasm build-web/quivel-studio.js build-web/quivel-studio.wasm "$copy"
  (cd "$copy" && python3 "$root/app/web/pack_data.py" "$(em-config EMSCRIPTEN_ROOT)/tools/file_packager.py" \
    quivel.data quivel-data.js "$2@quivel.cfg" "$root/data/explosion.obj@explosion.obj" \
    "$root/data/explosion.mtl@explosion.mtl" >/dev/null 2>>"$work/pack.err")
  python3 app/web/make_page.py app/web build-web/npm/node_modules/uplot/dist "$copy"
}
: >"$work/pack.err"
printf 'NZ 0\nNXY 10\n' >"$work/bad.cfg"
sed 's/^NZ .*/NZ 200/; s/^NXY .*/NXY 200/' data/quivel.cfg >"$work/big.cfg"
page_copy bad-config "$work/bad.cfg"
page_copy big-ball "$work/big.cfg"
sed 's/^NZ .*/NZ 501/; s/^NXY .*/NXY 501/' data/quivel.cfg >"$work/huge.cfg"
page_copy huge-ball "$work/huge.cfg"
bad=$work/bad-config

# The native C library's rand() for the seeds the page's is compared at.
python3 - >"$work/glibc-rand.json" <<'EOF'
import ctypes, json
libc = ctypes.CDLL('libc.so.6')
values = {}
for seed in (0, 1, 329, 4321, 2147483648, 4294967295):
    libc.srand(ctypes.c_uint(seed))
    values[seed] = [libc.rand() for _ in range(2000)]
print(json.dumps(values))
EOF

tests/support/with-xvfb.sh tests/web/native_shots.sh build/app/quivel "$work"
tests/support/with-xvfb.sh tests/web/native_recording.sh build/studio/quivel-studio "$work"

python3 -u scripts/serve-web.py build-web --port 0 --mount "bad-config=$bad" --mount "big-ball=$work/big-ball" \
  --mount "huge-ball=$work/huge-ball" >"$work/server.log" 2>&1 &
server=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's/^serving on \([0-9]*\)$/\1/p' "$work/server.log")
  [ -n "$port" ] && break
  sleep 0.05
done
if [ -z "$port" ]; then
  cat "$work/server.log" >&2
  echo "0 passed, 1 failed"
  exit 1
fi

status=0
node tests/web/web_test.js "http://127.0.0.1:$port" "$work" "$root" || status=$?

# The size table between its two marker lines, as this build made it.
sizes_doc=docs/web.md
[ -f "$sizes_doc" ] || sizes_doc=README.md
python3 - "$sizes_doc" build-web/sizes.md <<'EOF'
import sys
doc, table = sys.argv[1:]
text = open(doc).read()
begin = '<!-- sizes: scripts/test-web.sh writes this table from build-web/sizes.md -->'
end = '<!-- end of sizes -->'
if begin not in text or end not in text:
    sys.exit(f'test-web.sh: {doc} has no size table markers')
head, rest = text.split(begin, 1)
open(doc, 'w').write(head + begin + '\n' + open(table).read() + rest[rest.index(end):])
EOF

if [ "$picture" = 1 ] && [ "$status" = 0 ]; then
  # The ball's part of each picture at full size, where the differences are.
  label() {
    convert "$1" -crop 400x380+200+135 +repage -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -gravity north -background '#202020' -fill white -pointsize 15 \
      -splice 0x24 -annotate +0+3 "$2" "$3"
  }
  label "$work/web-start.png" "page: start (chromium, SwiftShader)" "$work/a.png"
  label "$work/native-start.png" "native: start (Mesa llvmpipe, Xvfb)" "$work/b.png"
  label "$work/web-springs.png" "page: springs (keys 4 5 3)" "$work/c.png"
  label "$work/native-springs.png" "native: springs (keys 4 5 3)" "$work/d.png"
  convert \( "$work/a.png" "$work/b.png" +append \) \( "$work/c.png" "$work/d.png" +append \) \
    -append PNG24:docs/images/web-vs-native.png
  echo "saved docs/images/web-vs-native.png"
  # A grab held in the page: the mouse pulled the ball 100 pixels right.
  label "$work/web-grab.png" "page: a mouse grab held, pulled 100 pixels right" PNG24:docs/images/web-grab.png
  echo "saved docs/images/web-grab.png"
fi
exit "$status"
