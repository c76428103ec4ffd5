# Sourced by the scripts that make the native side of the web test: runs a
# native program under the X server that tests/support/with-xvfb.sh started,
# in a scratch folder of its own, and ends it (and removes the folder) when
# the script exits.
#
# native_folder: makes the folder, $run, with the three data files quivel
# reads, which the caller may then edit.
# native_start PROGRAM READY ARGS...: runs PROGRAM in $run with ARGS, its
# stderr in $run/stderr.log, and returns once that log holds READY (a grep
# pattern); exits 1 with the log if PROGRAM ends first or is not ready in
# 60 s. $pid is its pid.
# native_end: waits for the program to end by itself, with status 0 after
# Escape, or exits with its status.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$here/tests/support/stop-job.sh"
pid=
run=

native_stop() {
  stop_job "$pid"
  [ -z "$run" ] || rm -rf "$run"
}
trap native_stop EXIT

native_folder() {
  run=$(mktemp -d "${TMPDIR:-/tmp}/quivel-native.XXXXXX")
  cp "$here"/data/quivel.cfg "$here"/data/explosion.obj "$here"/data/explosion.mtl "$run"
}

native_start() {
  local program=$1 ready=$2
  shift 2
  (cd "$run" && exec "$program" "$@" 2>"$run/stderr.log") &
  pid=$!
  for _ in $(seq 600); do
    grep -q "$ready" "$run/stderr.log" 2>/dev/null && return
    kill -0 "$pid" 2>/dev/null || { cat "$run/stderr.log" >&2; exit 1; }
    sleep 0.1
  done
  echo "$(basename "$program") never logged \"$ready\" in 60 s" >&2
  cat "$run/stderr.log" >&2
  exit 1
}

native_end() {
  wait "$pid"
  pid=
}
