# Sourced by the scripts: progress lines for a step that would otherwise run
# silent for long.
#
#   quivel_progress PID DESCRIBE &
#
# calls DESCRIBE with the seconds elapsed, at most 10 s apart, until process
# PID has ended, and prints what it writes. Start it in the background and
# wait for PID as before; it ends by itself within a tenth of a second of PID.
quivel_progress() {
  local pid=$1 describe=$2 start=$SECONDS last=$SECONDS
  while kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
    # Whole seconds: 9 elapsed means 9 to 10 s since the last line.
    if [ $((SECONDS - last)) -ge 9 ] && kill -0 "$pid" 2>/dev/null; then
      "$describe" $((SECONDS - start))
      last=$SECONDS
    fi
  done
}
