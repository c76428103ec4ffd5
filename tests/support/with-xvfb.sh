#!/usr/bin/env bash
# Runs a command under a private Xvfb server. The server picks a free display
# itself (-displayfd), so any number of these can start at once without
# racing for a display number.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/quivel-xvfb.XXXXXX")
Xvfb -displayfd 3 -screen 0 ${QUIVEL_XVFB_SCREEN:-1024x768x24} -nolisten tcp -noreset \
  3>"$dir/display" >"$dir/log" 2>&1 &
server=$!
for _ in $(seq 200); do
  [ -s "$dir/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$dir/display" ]; then
  echo "with-xvfb: Xvfb did not start:" >&2
  cat "$dir/log" >&2
  rm -rf "$dir"
  exit 1
fi
export DISPLAY=":$(tr -d '\n' <"$dir/display")"
export LIBGL_ALWAYS_SOFTWARE=1
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit $status
