#!/usr/bin/env bash
# The native pictures that the page is compared with: quivel from build/,
# under the X server that tests/support/with-xvfb.sh started, photographed
# in its start view (OUT/native-start.png) and in the springs view, keys 4,
# 5 and 3 (OUT/native-springs.png), as the page is in web_test.js.
# Usage: native_shots.sh QUIVEL OUT
set -euo pipefail
quivel=$(realpath "$1")
out=$(realpath "$2")
source "$(dirname "$0")/native_run.sh"
native_folder
native_start "$quivel" 'Sphere init...finished'
sleep 2  # some frames, so the lights' positions have reached OpenGL
import -window root -crop 800x600+0+0 +repage "PNG24:$out/native-start.png"
for k in 4 5 3; do
  xdotool key "$k"
  sleep 0.3
done
sleep 1
import -window root -crop 800x600+0+0 +repage "PNG24:$out/native-springs.png"
xdotool key Escape
native_end
