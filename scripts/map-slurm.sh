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
refused, an output could not be written, or Slurm cannot be reached (no
answer from squeue for 60 s, or SLURM_CONF gone); 2 a bad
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
    # Without its configuration scancel would only wait a minute to fail.
    if { [ -z "${SLURM_CONF:-}" ] || [ -f "$SLURM_CONF" ]; } &&
      timeout 20 scancel "$submitted" >/dev/null 2>&1; then
      echo "map-slurm: job $submitted cancelled" >&2
    else
      echo "map-slurm: job $submitted could not be cancelled: scancel $submitted once the cluster answers" >&2
    fi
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

# The map's cells: the product of its axes' counts, from the identity line
# (FROM:TO:N or FROM:TO:N:log gives N; a list, its values).
total_cells=$(printf '%s\n' "$base" | sed 's/^quivel-lab map: axes \([^;]*\);.*/\1/' |
  awk '{n = 1; for (i = 1; i <= NF; i++) { v = substr($i, index($i, "=") + 1);
          if (split(v, p, ":") >= 3) n *= p[3]; else n *= split(v, q, ","); } print n}')
# The cells done so far: the rows the tasks' CSVs hold, which each task
# appends as its cells finish (every line but the header and the # lines).
cells_done() {
  local n=0 i c
  for i in $(seq 1 "$shards"); do
    c=$(grep -vc '^#' "$out/shard-$i.csv" 2>/dev/null || true)
    [ "${c:-0}" -gt 1 ] && n=$((n + c - 1))
  done
  echo "$n"
}
# "14 of 24 cells, about 9 s left", at the rate of the cells done since
# this script started watching.
progress() {
  local done now
  done=$(cells_done)
  now=$(date +%s.%N)
  awk -v d="$done" -v d0="$done_at_start" -v t="$total_cells" -v a="$started" -v b="$now" 'BEGIN {
    printf "%d of %d cells", d, t
    if (d > d0 && d < t) printf ", about %.0f s left", (b - a) * (t - d) / (d - d0)
    else if (d < t) printf ", time left not known yet"
  }'
}
done_at_start=$(cells_done)

# squeue lists the array's tasks until the last one ends; sbatch --wait
# notices the end only every few seconds. A cluster that stops answering is
# given up on: its configuration (SLURM_CONF) gone, or no answer for 60 s
# (squeue itself may wait a minute for a controller that is not there). The
# tasks' states are printed when they change, and the cells done at most
# every few seconds between.
last="" answered=$(date +%s) last_cells="" printed=0
while :; do
  if [ -n "${SLURM_CONF:-}" ] && [ ! -f "$SLURM_CONF" ]; then
    die 1 "the cluster's configuration $SLURM_CONF is gone (job $job_id)"
  fi
  if ! states=$(timeout 20 squeue -h -j "$job_id" -o '%T' 2>/dev/null); then
    [ $(($(date +%s) - answered)) -lt 60 ] ||
      die 1 "squeue has not answered for 60 s: the cluster is gone or unreachable (job $job_id)"
    sleep "$poll" & wait $!
    continue
  fi
  answered=$(date +%s)
  [ -z "$states" ] && break
  now=$(printf '%s\n' "$states" | sort | uniq -c | awk '{printf "%s%s %s", (NR > 1 ? ", " : ""), $1, tolower($2)}')
  cells=$(cells_done)
  if [ "$now" != "$last" ] || { [ "$cells" != "$last_cells" ] && [ $(($(date +%s) - printed)) -ge 2 ]; }; then
    echo "map-slurm: job $job_id: $now; $(progress)"
    last=$now last_cells=$cells printed=$(date +%s)
  fi
  sleep "$poll" & wait $!
done
finished=1
echo "map-slurm: job $job_id ended; $(progress)"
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
[ "$failed" -eq 0 ] || die 1 "$failed of $shards shards failed; the same command resumes the ones that were stopped (status 129, 130, 143 or none), not the ones the lab refused"
# Each task's own time, as its lab reported it in its log.
for i in $(seq 1 "$shards"); do
  took=$(sed -n 's/^map: \([0-9]*\) cells in \([0-9.]*\) s.*/\1 cells in \2 s/p' "$out/shard-$i.log" 2>/dev/null | tail -n 1)
  echo "map-slurm: shard $i/$shards: ${took:-no time in its log (its cells were done before)}"
done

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
