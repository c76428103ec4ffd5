#!/usr/bin/env bash
# Lists every function of more than 60 lines in app/, core/, lab/, sim/ and studio/
# (clang-tidy's readability-function-size), against the compile commands of
# build/ (./test.sh makes them). Exits 1 if there is one. The key table's
# applyKey may pass the limit: it is one table, read as one.
#
#   scripts/function-size.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  --help | -h)
    echo "usage: scripts/function-size.sh [BUILD_DIR]"
    echo "Lists every function of more than 60 lines in app/, core/, lab/, sim/ and studio/,"
    echo "by BUILD_DIR's compile commands (default build/); exits 1 if there is one."
    exit 0 ;;
esac
source scripts/deps.sh
quivel_install "${quivel_lint_packages[@]}"
build=${1:-build}
tidy=$(command -v clang-tidy || command -v clang-tidy-14) || {
  echo "function-size: clang-tidy is not installed (Debian's clang-tidy)" >&2
  exit 2
}
[ -f "$build/compile_commands.json" ] || {
  echo "function-size: no $build/compile_commands.json; run ./test.sh first" >&2
  exit 2
}
config='{Checks: "-*,readability-function-size",
         CheckOptions: [{key: readability-function-size.LineThreshold, value: 60}]}'
# Only the files this build compiles: app/web's need emscripten.
mapfile -t files < <(python3 - "$build/compile_commands.json" <<'PY'
import json, os, sys
root = os.getcwd()
for entry in json.load(open(sys.argv[1])):
    path = os.path.relpath(entry["file"], root)
    if path.split("/")[0] in ("app", "core", "lab", "sim", "studio"):
        print(path)
PY
)
over=$("$tidy" -p "$build" --quiet --config="$config" "${files[@]}" 2>/dev/null |
       grep "readability-function-size" | grep -v "'applyKey'" || true)
if [ -n "$over" ]; then
  echo "$over"
  exit 1
fi
echo "function-size: no function over 60 lines in app/, core/, lab/, sim/, studio/ (${#files[@]} files)"
