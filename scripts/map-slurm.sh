#!/usr/bin/env bash
# Runs a quivel-lab map on a Slurm cluster: one shard a task of a job array
# (quivel-lab --shard I/N), waits for the array by polling squeue, merges the
# shards with quivel-lab --merge and reports. The shards' CSV files meet in
# OUT, which every node must see (a shared file system, as a cluster's home
# or project folders are). A shard whose task was stopped (its time limit:
# Slurm's SIGTERM makes quivel-lab keep its finished cells) is resumed when
# the same command runs again with the same OUT.
#
# Nothing is merged that is not of the map asked for: the map's arguments
# are checked here (quivel-lab --check) before anything is submitted, each
# task's exit status is kept beside its shard, and each shard's identity
# line must be the one this map's shard writes. A shard in OUT of another
# map (another CONFIG, --ticks or --shards) is set aside and computed again.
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
A rerun while the same map's array still runs in the same OUT waits for that
array instead of submitting another. Stopping this script cancels the array
it submitted.
Exit status: 0 merged; 1 a task failed, a shard is not whole, the merge was
refused, an output could not be written, or Slurm cannot be reached; 2 a bad
command line (this script's or the map's); 129, 130, 143 stopped by SIGHUP,
SIGINT or SIGTERM (its array cancelled).
EOF
}

die() {  # die STATUS LINE: one line on stderr, then the status
  echo "map-slurm: $2" >&2
  exit "$1"
}

shards=4 partition="" time_limit="" cpus=1 out=map-slurm lab=build/lab/quivel-lab poll=2
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --shards | --partition | --time | --cpus-per-task | --out | --lab | --poll | --sbatch-arg)
      [ $# -ge 2 ] || die 2 "$1 needs a value"
      set -- "$1=$2" "${@:3}"
      continue
      ;;
    --shards=*) shards=${1#*=} ;;
    --partition=*) partition=${1#*=} ;;
    --time=*) time_limit=${1#*=} ;;
    --cpus-per-task=*) cpus=${1#*=} ;;
    --out=*) out=${1#*=} ;;
    --lab=*) lab=${1#*=} ;;
    --poll=*) poll=${1#*=} ;;
    --sbatch-arg=*) extra+=("${1#*=}") ;;
    --help | -h) usage; exit 0 ;;
    --) shift; break ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done
[ $# -gt 0 ] || die 2 "no map arguments after --"
[[ "$shards" =~ ^[1-9][0-9]{0,5}$ ]] || die 2 "--shards wants a whole number from 1, not \"$shards\""
[[ "$cpus" =~ ^[1-9][0-9]{0,3}$ ]] || die 2 "--cpus-per-task wants a whole number from 1, not \"$cpus\""
[[ "$poll" =~ ^([0-9]+\.?[0-9]*|\.[0-9]+)$ ]] && awk -v p="$poll" 'BEGIN {exit !(p > 0)}' ||
  die 2 "--poll wants a number of seconds above 0, not \"$poll\""
# sbatch's forms: M, M:S, H:M:S, D-H, D-H:M, D-H:M:S, or no limit.
if [ -n "$time_limit" ] &&
  ! [[ "$time_limit" =~ ^([0-9]+|[0-9]+:[0-9]+|[0-9]+:[0-9]+:[0-9]+|[0-9]+-[0-9]+(:[0-9]+){0,2}|UNLIMITED|INFINITE|unlimited|infinite)$ ]]; then
  die 2 "--time wants a limit as sbatch takes it (minutes, H:M:S, D-H:M), not \"$time_limit\""
fi
for tool in sbatch squeue scancel; do
  command -v "$tool" >/dev/null 2>&1 || die 1 "$tool not found: this needs a Slurm client (slurm-client)"
done
[ -x "$lab" ] || die 1 "no quivel-lab at $lab (build it, or give --lab)"
lab=$(cd "$(dirname "$lab")" && pwd)/$(basename "$lab")
mkdir -p "$out" || die 1 "cannot make the folder $out"
out=$(cd "$out" && pwd)

# The map's arguments, CONFIG and outputs, checked here by the lab itself:
# its identity line is what every shard's CSV must start with.
check_err=$(mktemp)
if identity=$("$lab" "$@" -j "$cpus" --shard "1/$shards" --csv "$out/shard-1.csv" --check 2>"$check_err"); then
  rm -f "$check_err"
else
  status=$?
  # The lab's own reason, without the usage text that follows a bad line.
  reason=$(grep -m 1 '^quivel-lab: ' "$check_err" || head -n 1 "$check_err")
  rm -f "$check_err"
  die "$([ "$status" -eq 2 ] && echo 2 || echo 1)" "the map's arguments are refused: ${reason#quivel-lab: }"
fi
base=${identity%; shard 1/*}
shard_identity() {  # the first line shard I's CSV must have
  if [ "$shards" -eq 1 ]; then echo "# $base"; else echo "# $base; shard $1/$shards"; fi
}

# The array's name carries the map and OUT, so a rerun can find it.
map_key=$(printf '%s\n%s\n%s\n' "$base" "$shards" "$out" | cksum | cut -d ' ' -f 1)
job_name="quivel-map-$map_key"

# A shard of another map is set aside (never merged, never resumed).
for i in $(seq 1 "$shards"); do
  csv="$out/shard-$i.csv"
  if [ -f "$csv" ] && [ "$(head -c 4096 "$csv" | head -n 1 | tr -d '\r')" != "$(shard_identity "$i")" ]; then
    mv -f "$csv" "$csv.other-map"
    echo "map-slurm: $csv held another map's shard; moved to $csv.other-map, shard $i is computed again" >&2
  fi
done

submitted="" finished=0 merge_dir=""
on_exit() {
  local status=$?
  if [ -n "$submitted" ] && [ "$finished" -eq 0 ]; then
    scancel "$submitted" >/dev/null 2>&1 || true
    echo "map-slurm: job $submitted cancelled" >&2
  fi
  [ -n "$merge_dir" ] && rm -rf "$merge_dir"
  exit "$status"
}
trap on_exit EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# squeue's answer about our array: the job id of a running one of this map.
running=$(squeue -h -n "$job_name" -o '%F' 2>/dev/null | sort -u | head -n 1 || true)
if [ -n "$running" ]; then
  job_id=$running
  echo "map-slurm: job $job_id already maps this into $out; waiting for it"
else
  # The task: its shard into its own CSV, resumed where an earlier task left
  # one, and its exit status beside it. Every argument is quoted for the
  # job's shell.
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
# Slurm's SIGTERM at the time limit goes to the lab, which keeps its cells.
trap 'kill -TERM "$child" 2>/dev/null' TERM
if [ -f "$csv" ]; then
  "$lab" "${args[@]}" -j "$cpus" --shard "$i/$shards" --resume "$csv" &
else
  "$lab" "${args[@]}" -j "$cpus" --shard "$i/$shards" --csv "$csv" &
fi
child=$!
while :; do
  wait "$child" && status=0 || status=$?
  kill -0 "$child" 2>/dev/null || break
done
echo "$status" >"$out/shard-$i.status.tmp" && mv -f "$out/shard-$i.status.tmp" "$out/shard-$i.status"
exit "$status"
EOF
  } >"$job"
  chmod +x "$job"
  rm -f "$out"/shard-*.status
  submit=(sbatch --parsable --job-name="$job_name" --array="1-$shards" --chdir="$PWD"
    --cpus-per-task="$cpus" --output="$out/shard-%a.log")
  [ -n "$partition" ] && submit+=(--partition="$partition")
  [ -n "$time_limit" ] && submit+=(--time="$time_limit")
  submit+=("${extra[@]}" "$job")
  if ! job_id=$("${submit[@]}" 2>&1); then
    die 1 "sbatch refused the array: $(echo "$job_id" | head -n 1)"
  fi
  job_id=${job_id%%;*}
  submitted=$job_id
  echo "map-slurm: job $job_id, $shards tasks, output in $out"
fi
started=$(date +%s.%N)

# squeue lists the array's tasks until the last one ends; sbatch --wait
# notices the end only every few seconds. A cluster that stops answering is
# given up on after ten tries in a row.
last="" failures=0
while :; do
  if ! states=$(timeout 30 squeue -h -j "$job_id" -o '%T' 2>/dev/null); then
    failures=$((failures + 1))
    [ "$failures" -lt 10 ] || die 1 "squeue keeps failing: the cluster is gone or unreachable (job $job_id)"
    sleep "$poll" & wait $!
    continue
  fi
  failures=0
  [ -z "$states" ] && break
  now=$(printf '%s\n' "$states" | sort | uniq -c | awk '{printf "%s%s %s", (NR > 1 ? ", " : ""), $1, tolower($2)}')
  if [ "$now" != "$last" ]; then
    echo "map-slurm: job $job_id: $now"
    last=$now
  fi
  sleep "$poll" & wait $!
done
finished=1
elapsed=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN {printf "%.1f", b - a}')

# Every task ended with status 0 and left a shard of this map.
files=() failed=0
for i in $(seq 1 "$shards"); do
  csv="$out/shard-$i.csv"
  status=$(cat "$out/shard-$i.status" 2>/dev/null || echo none)
  files+=("$csv")
  why=""
  if [ "$status" = none ]; then
    why="its task left no exit status (killed, or it never ran)"
  elif [ "$status" != 0 ]; then
    why="its task exited with status $status"
  elif [ ! -f "$csv" ] || [ "$(head -n 1 "$csv" | tr -d '\r')" != "$(shard_identity "$i")" ]; then
    why="its CSV is missing or not of this map"
  fi
  if [ -n "$why" ]; then
    failed=$((failed + 1))
    echo "map-slurm: shard $i/$shards: $why; from $out/shard-$i.log:" >&2
    { grep '^quivel-lab: \|^map: stopped' "$out/shard-$i.log" 2>/dev/null || tail -n 3 "$out/shard-$i.log" 2>/dev/null; } |
      tail -n 3 | sed 's/^/  /' >&2 || true
  fi
done
[ "$failed" -eq 0 ] || die 1 "$failed of $shards shards failed; shards stopped with their cells kept are resumed by the same command"

# Merged beside the old outputs, which are replaced only once all is written.
merge_dir=$(mktemp -d "$out/.merge-XXXXXX")
if ! "$lab" --merge "${files[@]}" --csv "$merge_dir/map.csv" --plot "$merge_dir/map.png" --json \
  >"$merge_dir/map.json" || ! "$lab" --merge "$merge_dir/map.csv" >"$merge_dir/summary.txt"; then
  die 1 "the shards do not merge (see above); the earlier map in $out is as it was"
fi
for kind in csv json png; do
  mv -f "$merge_dir/map.$kind" "$out/map.$kind"
done
cat "$merge_dir/summary.txt"
echo "map-slurm: $shards shards done and merged in $elapsed s: $out/map.csv, $out/map.json, $out/map.png"
