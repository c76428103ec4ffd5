# Sourced by scripts that start a background job and must end it on exit.
# stop_job PID: kills the job and reaps it; does nothing when PID is empty.
stop_job() {
  if [ -n "$1" ]; then
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
}
