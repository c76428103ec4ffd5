#!/usr/bin/env bash
# Runs a quivel-lab map on a Slurm cluster: one shard a task of a job array
# (quivel-lab --shard I/N), waits for the array by polling squeue, merges the
# shards with quivel-lab --merge and reports. The shards' CSV files meet in
# OUT, which every node must see (a shared file system, as a cluster's home
# or project folders are). A shard whose task was stopped (its time limit:
# Slurm's SIGTERM makes quivel-lab keep its finished cells) is resumed when
# the same command runs again with the same OUT.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: scripts/map-slurm.sh [options] -- MAP-ARGUMENTS...
Submits `quivel-lab MAP-ARGUMENTS --shard I/N --csv OUT/shard-I.csv` as a
Slurm job array of N tasks, waits for it, merges the shards into
OUT/map.csv, OUT/map.json and OUT/map.png, and prints the map's summary.
MAP-ARGUMENTS are quivel-lab's --map, its axes, CONFIG, --push-ticks and
--ticks; relative paths are read from the folder the script runs in.
  --shards N         tasks in the array (default 4)
  --partition NAME   the partition to run on (default: the cluster's default)
  --time LIMIT       each task's time limit, as sbatch --time takes it (default: the partition's)
  --cpus-per-task C  threads per task, passed on as -j C (default 1)
  --out DIR          where the shards, their logs and the map go (default map-slurm)
  --lab PATH         quivel-lab to run (default build/lab/quivel-lab)
  --poll SECONDS     how often squeue is asked (default 2)
  --sbatch-arg ARG   one more argument for sbatch (may be repeated), e.g. --sbatch-arg=--account=X
Exit status: 0 merged, 1 a task failed or the merge was refused, 2 bad command line.
EOF
}

shards=4 partition="" time_limit="" cpus=1 out=map-slurm lab=build/lab/quivel-lab poll=2
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --shards) shards=$2; shift 2 ;;
    --shards=*) shards=${1#*=}; shift ;;
    --partition) partition=$2; shift 2 ;;
    --partition=*) partition=${1#*=}; shift ;;
    --time) time_limit=$2; shift 2 ;;
    --time=*) time_limit=${1#*=}; shift ;;
    --cpus-per-task) cpus=$2; shift 2 ;;
    --cpus-per-task=*) cpus=${1#*=}; shift ;;
    --out) out=$2; shift 2 ;;
    --out=*) out=${1#*=}; shift ;;
    --lab) lab=$2; shift 2 ;;
    --lab=*) lab=${1#*=}; shift ;;
    --poll) poll=$2; shift 2 ;;
    --poll=*) poll=${1#*=}; shift ;;
    --sbatch-arg) extra+=("$2"); shift 2 ;;
    --sbatch-arg=*) extra+=("${1#*=}"); shift ;;
    --help | -h) usage; exit 0 ;;
    --) shift; break ;;
    *) usage >&2; exit 2 ;;
  esac
done
if [ $# -eq 0 ] || ! [[ "$shards" =~ ^[1-9][0-9]*$ ]] || ! [[ "$cpus" =~ ^[1-9][0-9]*$ ]]; then
  usage >&2
  exit 2
fi
for tool in sbatch squeue; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "map-slurm: $tool not found: this needs a Slurm client (slurm-client)" >&2
    exit 1
  fi
done
if [ ! -x "$lab" ]; then
  echo "map-slurm: no quivel-lab at $lab (build it, or give --lab)" >&2
  exit 1
fi
lab=$(cd "$(dirname "$lab")" && pwd)/$(basename "$lab")
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The task: its shard into its own CSV, resumed where an earlier task left
# one. Every argument is quoted for the job's shell.
job="$out/job.sh"
{
  echo "#!/usr/bin/env bash"
  echo "# quivel-lab map shard: written by scripts/map-slurm.sh"
  printf 'lab=%q\nout=%q\nshards=%q\ncpus=%q\n' "$lab" "$out" "$shards" "$cpus"
  printf 'args=('
  printf '%q ' "$@"
  printf ')\n'
  cat <<'EOF'
i=$SLURM_ARRAY_TASK_ID
csv="$out/shard-$i.csv"
if [ -f "$csv" ]; then
  exec "$lab" "${args[@]}" -j "$cpus" --shard "$i/$shards" --resume "$csv"
fi
exec "$lab" "${args[@]}" -j "$cpus" --shard "$i/$shards" --csv "$csv"
EOF
} >"$job"
chmod +x "$job"

submit=(sbatch --parsable --job-name=quivel-map --array="1-$shards" --chdir="$PWD"
  --cpus-per-task="$cpus" --output="$out/shard-%a.log")
[ -n "$partition" ] && submit+=(--partition="$partition")
[ -n "$time_limit" ] && submit+=(--time="$time_limit")
submit+=("${extra[@]}" "$job")
started=$(date +%s.%N)
job_id=$("${submit[@]}")
job_id=${job_id%%;*}
echo "map-slurm: job $job_id, $shards tasks, output in $out"

# squeue lists the array's tasks until the last one ends; sbatch --wait
# notices the end only every few seconds.
last="" failures=0
while :; do
  if ! states=$(squeue -h -j "$job_id" -o '%T' 2>/dev/null); then
    failures=$((failures + 1))
    if [ "$failures" -ge 10 ]; then
      echo "map-slurm: squeue keeps failing; job $job_id left to run" >&2
      exit 1
    fi
    sleep "$poll"
    continue
  fi
  failures=0
  [ -z "$states" ] && break
  now=$(printf '%s\n' "$states" | sort | uniq -c | awk '{printf "%s%s %s", (NR > 1 ? ", " : ""), $1, tolower($2)}')
  if [ "$now" != "$last" ]; then
    echo "map-slurm: job $job_id: $now"
    last=$now
  fi
  sleep "$poll"
done
elapsed=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN {printf "%.1f", b - a}')

files=()
missing=0
for i in $(seq 1 "$shards"); do
  files+=("$out/shard-$i.csv")
  if [ ! -f "$out/shard-$i.csv" ]; then
    missing=$((missing + 1))
    echo "map-slurm: shard $i/$shards left no CSV; the end of $out/shard-$i.log:" >&2
    tail -n 3 "$out/shard-$i.log" 2>/dev/null | sed 's/^/  /' >&2 || true
  fi
done
[ "$missing" -gt 0 ] && exit 1
if ! "$lab" --merge "${files[@]}" --csv "$out/map.csv" --plot "$out/map.png" --json \
  >"$out/map.json"; then
  echo "map-slurm: the shards do not merge (see above); run the same command again to resume" >&2
  exit 1
fi
"$lab" --merge "$out/map.csv"
echo "map-slurm: $shards shards done and merged in $elapsed s: $out/map.csv, $out/map.json, $out/map.png"
