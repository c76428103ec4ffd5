#!/usr/bin/env bash
# Tests scripts/map-slurm.sh end to end on a single-node Slurm cluster that
# it starts itself in a scratch folder and stops again: munged on its own
# socket and key, slurmctld and slurmd on free ports with a slurm.conf of
# their own (SLURM_CONF), one node with this machine's processors, no
# accounting. The map that comes back through the job array must be the
# same, byte for byte, as the same map run here in one process; a rerun of
# another map into the same OUT, a failing task, bad arguments, a second
# script on a running map and a stopped script are each checked too. Needs
# root (the daemons run as root) and the Release build's quivel-lab.
#
# However it ends (its checks done, a failure, SIGINT, SIGTERM or SIGHUP,
# even one that comes while the cluster is being stopped), the daemons and
# a map-slurm.sh it started are stopped and the scratch folder removed.
# --stops checks exactly that: it runs this script again and again, sends
# SIGTERM at each phase, and looks for processes and folders left behind.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/test-map-slurm.sh [--stops] [--help]"
  echo "Installs Debian's slurmctld, slurmd, slurm-client and munge if missing, starts a"
  echo "one-node Slurm in a scratch folder, runs scripts/map-slurm.sh on it against a local"
  echo "run of the same map, and stops the cluster. Prints 'N passed, M failed'."
  echo "  --stops  SIGTERM to this test at each of its phases leaves no process and no folder"
}
stops=0
case "${1:-}" in
  "") ;;
  --stops) stops=1 ;;
  --help | -h) usage; exit 0 ;;
  *) usage >&2; exit 2 ;;
esac
if [ "$(id -u)" -ne 0 ]; then
  echo "test-map-slurm: the test cluster's daemons run as root; run this as root" >&2
  exit 1
fi

source scripts/deps.sh
quivel_install "${quivel_slurm_packages[@]}"
build_dir=${QUIVEL_BUILD_DIR:-build}
lab="$build_dir/lab/quivel-lab"
if [ ! -x "$lab" ]; then
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build_dir" -j "$(nproc)" --target quivel-lab
fi

# --stops: this script run once per phase and stopped there by SIGTERM.
# Each run names its scratch folder first; after the stop neither that
# folder nor a process naming it may be left.
if [ "$stops" -eq 1 ]; then
  passed=0 failed=0
  for phase in munge cluster map "stopping the cluster"; do
    log=$(mktemp)
    "$0" >"$log" 2>&1 &
    child=$!
    for _ in $(seq 1 600); do
      grep -q "^test-map-slurm: \(phase \)\?$phase" "$log" && break
      sleep 0.1
    done
    # Some way into the phase: the map's tasks running, munged just started.
    sleep 0.5
    kill -TERM "$child" 2>/dev/null || true
    wait "$child" || true
    scratch=$(sed -n 's/^test-map-slurm: scratch folder //p' "$log")
    left=""
    if [ -z "$scratch" ]; then
      left="no scratch folder named"
    elif [ -e "$scratch" ]; then
      left="the folder $scratch"
    else
      for _ in $(seq 1 50); do
        pgrep -f "$scratch" >/dev/null || break
        sleep 0.1
      done
      left=$(pgrep -a -f "$scratch" || true)
    fi
    if [ -z "$left" ]; then
      passed=$((passed + 1))
      echo "ok: SIGTERM in phase $phase leaves no process and no folder"
    else
      failed=$((failed + 1))
      echo "FAILED: SIGTERM in phase $phase left: $left"
      sed 's/^/  /' "$log"
    fi
    rm -f "$log"
  done
  echo "test-map-slurm: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
fi

scratch=$(mktemp -d /tmp/quivel-slurm-XXXXXX)
munge_socket="$scratch/munge/socket"
export SLURM_CONF="$scratch/slurm.conf"
echo "test-map-slurm: scratch folder $scratch"

# The daemons run in the foreground of a background job each, so their
# process ids are known from the moment they start.
daemons=() mapper=""
stop_pid() {  # stop_pid PID: SIGTERM, five seconds, then SIGKILL
  local pid=$1
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  echo "test-map-slurm: process $pid did not stop; killing it" >&2
  kill -KILL "$pid" 2>/dev/null || true
}
# The cluster stops on every way out, and a signal while it stops is ignored
# so that the stopping is never cut short: the map-slurm.sh first, the
# controller and the node, then munged, then the folder.
stop_cluster() {
  local status=$?
  trap '' INT TERM HUP
  echo "test-map-slurm: stopping the cluster"
  [ -n "$mapper" ] && stop_pid "$mapper"
  if [ "${#daemons[@]}" -gt 1 ]; then
    timeout 10 scontrol shutdown >/dev/null 2>&1 || true
  fi
  local k
  for ((k = ${#daemons[@]} - 1; k >= 0; k--)); do
    stop_pid "${daemons[k]}"
    wait "${daemons[k]}" 2>/dev/null || true
  done
  rm -rf "$scratch"
  exit "$status"
}
trap stop_cluster EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

passed=0 failed=0
check() {  # check NAME COMMAND...: one counted check
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok: $name"
  else
    failed=$((failed + 1))
    echo "FAILED: $name"
  fi
}

# munge: its own key, socket, pid, seed and log, all in the scratch folder.
mkdir -p "$scratch/munge" "$scratch/state" "$scratch/spool" "$scratch/out"
# munged wants the folders on the way to its socket open to everyone.
chmod 0755 "$scratch" "$scratch/munge"
mungekey --create --keyfile="$scratch/munge/munge.key"
echo "test-map-slurm: phase munge"
munged --foreground --socket="$munge_socket" --key-file="$scratch/munge/munge.key" \
  --pid-file="$scratch/munge/munged.pid" --log-file="$scratch/munge/munged.log" \
  --seed-file="$scratch/munge/munged.seed" >>"$scratch/munge/munged.out" 2>&1 &
daemons+=($!)
for _ in $(seq 1 50); do
  [ -S "$munge_socket" ] && break
  sleep 0.1
done
check "munge signs and checks a credential on its own socket" \
  sh -c "munge --socket='$munge_socket' -n | unmunge --socket='$munge_socket' >/dev/null"

# Two free ports for the controller and the node, chosen by the kernel.
read -r ctld_port node_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s:
    x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')
host=$(hostname -s)
cat >"$SLURM_CONF" <<EOF
ClusterName=quivelmap
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$node_port
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$munge_socket
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$scratch/state
SlurmdSpoolDir=$scratch/spool
SlurmctldPidFile=$scratch/slurmctld.pid
SlurmdPidFile=$scratch/slurmd.pid
SlurmctldLogFile=$scratch/slurmctld.log
SlurmdLogFile=$scratch/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MailProg=/bin/true
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=quivelmap Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
echo "test-map-slurm: phase cluster"
slurmctld -D -f "$SLURM_CONF" >>"$scratch/slurmctld.out" 2>&1 &
daemons+=($!)
slurmd -D -f "$SLURM_CONF" >>"$scratch/slurmd.out" 2>&1 &
daemons+=($!)
idle=""
for _ in $(seq 1 100); do
  idle=$(sinfo -h -o '%T' 2>/dev/null || true)
  [ "$idle" = idle ] && break
  sleep 0.2
done
check "the node comes up idle" test "$idle" = idle

run_map() {  # run_map OUTPUT ARGS...: map-slurm.sh on the cluster, waited for; status in $status
  local output=$1
  shift
  scripts/map-slurm.sh --partition quivelmap --time 5 --poll 0.5 --lab "$lab" "$@" \
    >"$output" 2>&1 &
  mapper=$!
  if wait "$mapper"; then status=0; else status=$?; fi
  mapper=""
  sed 's/^/  /' "$output"
}
local_map() {  # local_map NAME ARGS...: the map in one process, as NAME.csv, .json and .png
  local name=$1
  shift
  "$lab" "$@" --csv "$scratch/$name.csv" --plot "$scratch/$name.png" --json \
    >"$scratch/$name.json" 2>/dev/null
}
same_map() {  # same_map NAME: OUT's map.* are the local run's NAME.*
  local kind
  for kind in csv json png; do
    cmp -s "$scratch/$1.$kind" "$scratch/out/map.$kind" || return 1
  done
}
wait_for() {  # wait_for FILE TEXT: up to 60 s until FILE holds TEXT
  for _ in $(seq 1 600); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# A small map across both bounds: four shards through the array, and the
# same map here in one process.
echo "test-map-slurm: phase map"
map=(--map KS=0.1:0.22:4 KD=0.05:0.5:5 --ticks 200 data/quivel.cfg)
local_map local "${map[@]}"
run_map "$scratch/slurm.txt" --shards 4 --out "$scratch/out" -- "${map[@]}"
check "map-slurm.sh exits 0" test "$status" -eq 0
check "every shard ran as its own task" \
  test "$(ls "$scratch/out"/shard-*.csv 2>/dev/null | wc -l)" -eq 4
for kind in csv json png; do
  check "the merged map.$kind equals the local run's" \
    cmp -s "$scratch/local.$kind" "$scratch/out/map.$kind"
done
check "the report names the cells" grep -q "^cells: " "$scratch/slurm.txt"
check "progress names the cells done of the map's 20" \
  grep -q "^map-slurm: job [0-9]*: .*; [0-9]* of 20 cells" "$scratch/slurm.txt"
check "the end counts every cell" grep -q "^map-slurm: job [0-9]* ended; 20 of 20 cells$" "$scratch/slurm.txt"
check "each task's time is given" \
  test "$(grep -c "^map-slurm: shard [1-4]/4: [0-9]* cells in [0-9.]* s$" "$scratch/slurm.txt")" -eq 4

# A map over the lattice, whose cells cost from 1 to some 100 times each
# other: the same map as here, and while the array runs, the cells done and
# the time left.
lattice=(--map K=10:100:4 KS=0.02:0.4:6 data/quivel.cfg)
local_map lattice "${lattice[@]}"
run_map "$scratch/lattice.txt" --shards 3 --out "$scratch/lattice" -- "${lattice[@]}"
check "a lattice map through the array exits 0" test "$status" -eq 0
for kind in csv json png; do
  check "the merged lattice map.$kind equals the local run's" \
    cmp -s "$scratch/lattice.$kind" "$scratch/lattice/map.$kind"
done
check "while it runs, the cells done and the time left" \
  grep -q "^map-slurm: job [0-9]*: .*running.*; [0-9]* of 24 cells, about [0-9]* s left$" "$scratch/lattice.txt"

# The same OUT for another map: other ticks, then other shards. The old
# shards are set aside and computed again, never merged.
other=(--map KS=0.1:0.22:4 KD=0.05:0.5:5 --ticks 150 data/quivel.cfg)
local_map other "${other[@]}"
for count in 4 3; do
  run_map "$scratch/stale.txt" --shards "$count" --out "$scratch/out" -- "${other[@]}"
  check "another map into the same OUT ($count shards) exits 0" test "$status" -eq 0
  check "its old shards are set aside ($count shards)" grep -q "held another map's shard" "$scratch/stale.txt"
  check "the map is the new one, not the old ($count shards)" same_map other
done

# A shard whose rows were edited: its task refuses it, the script says so,
# exits 1 and leaves the map it had.
cp "$scratch/out/map.csv" "$scratch/before.csv"
sed -i -E '3s/([0-9])$/\1\1/' "$scratch/out/shard-2.csv"
run_map "$scratch/edited.txt" --shards 3 --out "$scratch/out" -- "${other[@]}"
check "an edited shard fails the run with status 1" test "$status" -eq 1
check "the failing task's status and the lab's reason are shown" \
  grep -q "shard 2/3: its task exited with status 1" "$scratch/edited.txt"
check "the lab's own line is shown" grep -q "  quivel-lab: .*shard-2.csv, line " "$scratch/edited.txt"
check "the earlier map stays as it was" cmp -s "$scratch/before.csv" "$scratch/out/map.csv"
rm -f "$scratch/out/shard-2.csv"

# Bad arguments are refused here, before anything is submitted.
jobs_before=$(squeue -h -o %i | wc -l)
run_map "$scratch/bad.txt" --shards 2 --out "$scratch/bad" -- --map KS=a:b:c data/quivel.cfg
check "a bad axis is status 2" test "$status" -eq 2
check "the lab's reason is named" grep -q "map's arguments are refused: .*KS=a:b:c" "$scratch/bad.txt"
run_map "$scratch/bad.txt" --time bogus --out "$scratch/bad" -- "${map[@]}"
check "a bad --time is status 2" test "$status" -eq 2
check "nothing was submitted" test "$(squeue -h -o %i | wc -l)" -eq "$jobs_before"

# A map of some seconds a shard: a second script waits for the array the
# first submitted; stopping the second leaves the array, stopping the
# first cancels it.
long=(--map KS=0.05:0.4:40 KD=0.05:0.5:25 --ticks 2000 data/quivel.cfg)
scripts/map-slurm.sh --partition quivelmap --poll 0.5 --lab "$lab" --shards 4 \
  --out "$scratch/long" -- "${long[@]}" >"$scratch/first.txt" 2>&1 &
mapper=$!
first=$mapper
wait_for "$scratch/first.txt" "^map-slurm: job [0-9]*, 4 tasks" || true
array=$(sed -n 's/^map-slurm: job \([0-9]*\), 4 tasks.*/\1/p' "$scratch/first.txt")
scripts/map-slurm.sh --partition quivelmap --poll 0.5 --lab "$lab" --shards 4 \
  --out "$scratch/long" -- "${long[@]}" >"$scratch/second.txt" 2>&1 &
second=$!
check "a rerun waits for the running array of the same map" \
  wait_for "$scratch/second.txt" "job $array already maps this"
kill -TERM "$second"
wait "$second" || true
check "stopping the rerun leaves the array running" test -n "$(squeue -h -j "$array" 2>/dev/null)"
kill -TERM "$first"
if wait "$first"; then status=0; else status=$?; fi
mapper=""
check "the stopped script exits 143" test "$status" -eq 143
gone=1
for _ in $(seq 1 100); do
  [ -z "$(squeue -h -j "$array" 2>/dev/null)" ] && gone=0 && break
  sleep 0.1
done
check "stopping the script cancels its array" test "$gone" -eq 0

# The cluster gone under a waiting script (here its configuration file):
# the polling gives up at once with one line, status 1.
cp "$SLURM_CONF" "$scratch/vanishing.conf"
SLURM_CONF="$scratch/vanishing.conf" scripts/map-slurm.sh --partition quivelmap --poll 0.5 \
  --lab "$lab" --shards 4 --out "$scratch/long" -- "${long[@]}" >"$scratch/gone.txt" 2>&1 &
mapper=$!
wait_for "$scratch/gone.txt" "^map-slurm: job [0-9]*, 4 tasks" || true
rm -f "$scratch/vanishing.conf"
if wait "$mapper"; then status=0; else status=$?; fi
mapper=""
check "a script whose cluster is gone stops with status 1" test "$status" -eq 1
check "it says the cluster's configuration is gone" grep -q "configuration .*vanishing.conf is gone" "$scratch/gone.txt"
array=$(sed -n 's/^map-slurm: job \([0-9]*\), 4 tasks.*/\1/p' "$scratch/gone.txt")
[ -n "$array" ] && scancel "$array" 2>/dev/null || true

echo "test-map-slurm: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
