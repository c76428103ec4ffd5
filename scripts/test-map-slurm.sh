#!/usr/bin/env bash
# Tests scripts/map-slurm.sh end to end on a single-node Slurm cluster that
# it starts itself in a scratch folder and stops again: munged on its own
# socket and key, slurmctld and slurmd on free ports with a slurm.conf of
# their own (SLURM_CONF), one node with this machine's processors, no
# accounting. The map that comes back through the job array must be the
# same, byte for byte, as the same map run here in one process. Needs root
# (the daemons run as root) and the Release build's quivel-lab.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/test-map-slurm.sh [--help]"
  echo "Installs Debian's slurmctld, slurmd, slurm-client and munge if missing, starts a"
  echo "one-node Slurm in a scratch folder, runs scripts/map-slurm.sh on it against a local"
  echo "run of the same map, and stops the cluster. Prints 'N passed, M failed'."
}
case "${1:-}" in
  "") ;;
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

scratch=$(mktemp -d /tmp/quivel-slurm-XXXXXX)
munge_socket="$scratch/munge/socket"
export SLURM_CONF="$scratch/slurm.conf"

# The cluster stops on every way out: the controller shuts slurmd down with
# it, then munged stops on its socket.
stop_cluster() {
  if [ -f "$scratch/slurmctld.pid" ]; then
    scontrol shutdown >/dev/null 2>&1 || true
    for pidfile in "$scratch/slurmctld.pid" "$scratch/slurmd.pid"; do
      pid=$(cat "$pidfile" 2>/dev/null || true)
      for _ in $(seq 1 50); do
        [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        echo "test-map-slurm: $(basename "$pidfile" .pid) did not stop; killing it" >&2
        kill "$pid" 2>/dev/null || true
      fi
    done
  fi
  if [ -S "$munge_socket" ]; then
    munged --stop --socket="$munge_socket" >/dev/null 2>&1 || true
  fi
  rm -rf "$scratch"
}
trap stop_cluster EXIT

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
munged --socket="$munge_socket" --key-file="$scratch/munge/munge.key" \
  --pid-file="$scratch/munge/munged.pid" --log-file="$scratch/munge/munged.log" \
  --seed-file="$scratch/munge/munged.seed"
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
slurmctld -f "$SLURM_CONF"
slurmd -f "$SLURM_CONF"
idle=""
for _ in $(seq 1 100); do
  idle=$(sinfo -h -o '%T' 2>/dev/null || true)
  [ "$idle" = idle ] && break
  sleep 0.2
done
check "the node comes up idle" test "$idle" = idle

# A small map across both bounds: four shards through the array, and the
# same map here in one process.
map=(--map KS=0.1:0.22:4 KD=0.05:0.5:5 --ticks 200 data/quivel.cfg)
"$lab" "${map[@]}" --csv "$scratch/local.csv" --plot "$scratch/local.png" --json \
  >"$scratch/local.json" 2>/dev/null
if scripts/map-slurm.sh --shards 4 --partition quivelmap --time 5 --poll 0.5 \
  --out "$scratch/out" --lab "$lab" -- "${map[@]}" >"$scratch/slurm.txt" 2>&1; then
  status=0
else
  status=$?
fi
sed 's/^/  /' "$scratch/slurm.txt"
check "map-slurm.sh exits 0" test "$status" -eq 0
check "every shard ran as its own task" \
  test "$(ls "$scratch/out"/shard-*.csv 2>/dev/null | wc -l)" -eq 4
for kind in csv json png; do
  check "the merged map.$kind equals the local run's" \
    cmp -s "$scratch/local.$kind" "$scratch/out/map.$kind"
done
check "the report names the cells" grep -q "^cells: " "$scratch/slurm.txt"

echo "test-map-slurm: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
