#!/usr/bin/env bash
# Runs every benchmark and writes docs/performance.md from one run.
#
#   scripts/bench.sh [--quick] [--baseline REV]
#
# - quivel_bench: the sphere's build and step (beside the plain step,
#   SoftSphere::stepPlain) up to k = 1000, the core's clock, the divider's
#   floor per spring and the single-core memory bandwidth, headless; with
#   valgrind present, the step's instructions per spring (callgrind);
# - quivel_draw_bench: each view of the sphere against a bare loop of the same
#   OpenGL calls, and the star field's build, under a private Xvfb;
# - quivel_studio_bench: the studio's panel and chart per frame;
# - the real programs, timed from outside through a preloaded swap probe
#   (bench/swap_probe.c), each run under its own Xvfb: first frame and memory
#   at the defaults and at NZ = NXY = 316, ticks per second and CPU use at the
#   defaults, the real-time range (the largest NZ = NXY that keeps 19 ticks
#   per second) of quivel and quivel-studio, bisected side by side, probe by
#   probe, and the tick interval over the first seconds at the range's edge.
#
# --baseline REV builds quivel as it was at the git revision REV (in the
# build folder's baseline/) and measures it beside the others, taking turns
# in the same bisection: a before-and-after comparison from one run. Where
# REV has a quivel-studio, that is built too, and its CPU use running and
# paused is measured beside this tree's studio.
#
# The build goes to build-bench/ (QUIVEL_BENCH_BUILD overrides it), with as
# many jobs as there are cores (QUIVEL_BENCH_JOBS overrides it, on a machine
# shared with others). --quick shortens every run, for trying the script; its
# figures are rough.
#
# Other entry points, each from the build already in place:
#   scripts/bench.sh __step_ab OLD NEW [ROUNDS]  two quivel_bench binaries'
#       BM_SphereStep at k = 10, 32 and 100, alternately on one pinned core
#   scripts/bench.sh __measure_run K KEY WARM WINDOW  one run under the
#       current display (QUIVEL_BENCH_QUIVEL names the program)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUIVEL_BENCH_BUILD:-$root/build-bench}
xvfb=$root/tests/support/with-xvfb.sh
probe=$build/bench/libquivel_swap_probe.so
quivel=${QUIVEL_BENCH_QUIVEL:-$build/app/quivel}

# One run of a program under the current display, in a copy of data/ with
# NZ = NXY = k. Prints one line:
#   first_frame_ms ticks_per_second cpu_percent rss_kib peak_rss_kib intervals
#   faults_per_tick swaps
# the time from starting the program to its first buffer swap; the rate of
# swaps (one per tick while the picture changes) over `window` seconds that
# start `warm` seconds after the first frame; the program's CPU use over the
# same window, in percent of one core; its resident memory at the window's
# end and its peak; the mean tick interval in ms over each whole second after
# the first frame, comma-separated; the minor page faults per tick over the
# window (pages the kernel had to map in, zeroed, for the process); and the
# swaps (frames drawn) in the window. KEY, unless it is -, is pressed at the
# first frame (xdotool's name): 3 turns the springs view on, p pauses the
# studio.
measure_run() {
  local k=$1 key=$2 warm=$3 window=$4
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/quivel-bench.XXXXXX")
  cp -r "$root/data/." "$dir/"
  if [ "$k" != default ]; then
    sed -e "s/^NZ .*/NZ $k/" -e "s/^NXY .*/NXY $k/" "$root/data/quivel.cfg" >"$dir/quivel.cfg"
  fi
  cd "$dir"
  local start pid
  start=$(date +%s%N)
  QUIVEL_SWAP_PROBE_LOG="$dir/swaps" LD_PRELOAD="$probe" "$quivel" >/dev/null 2>&1 &
  pid=$!
  local waited=0
  while [ ! -s "$dir/swaps" ]; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$waited" -ge 1200 ]; then
      echo "bench: $(basename "$quivel") at k = $k drew no frame" >&2
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      cd "$root"
      rm -rf "$dir"
      echo "nan 0 0 0 0 - nan 0"
      return 0
    fi
    sleep 0.05
    waited=$((waited + 1))
  done
  if [ "$key" != - ]; then
    xdotool key "$key"
  fi
  sleep "$warm"
  local cpu0 cpu1 faults0 faults1 rss hwm
  cpu0=$(cpu_ticks "$pid")
  faults0=$(minor_faults "$pid")
  sleep "$window"
  cpu1=$(cpu_ticks "$pid")
  faults1=$(minor_faults "$pid")
  rss=$(status_kib "$pid" VmRSS)
  hwm=$(status_kib "$pid" VmHWM)
  sleep 0.2
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  python3 - "$dir/swaps" "$start" "$warm" "$window" "$cpu0" "$cpu1" "$(getconf CLK_TCK)" \
    "$rss" "$hwm" "$faults0" "$faults1" <<'EOF'
import sys
swaps = [int(line) for line in open(sys.argv[1]) if line.strip()]
start, warm, window = int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
cpu0, cpu1, hz = int(sys.argv[5]), int(sys.argv[6]), int(sys.argv[7])
rss, hwm = sys.argv[8], sys.argv[9]
faults = int(sys.argv[11]) - int(sys.argv[10])
cpu = 100.0 * (cpu1 - cpu0) / hz / window if window > 0 else 0.0
t0 = swaps[0] + warm * 1e9
inside = [t for t in swaps if t0 <= t <= t0 + window * 1e9]
rate = (len(inside) - 1) / ((inside[-1] - inside[0]) / 1e9) if len(inside) > 1 else 0.0
intervals = []
for second in range(int(warm + window)):
    lo, hi = swaps[0] + second * 1e9, swaps[0] + (second + 1) * 1e9
    ticks = [t for t in swaps if lo <= t < hi]
    if len(ticks) > 1:
        intervals.append(f"{(ticks[-1] - ticks[0]) / 1e6 / (len(ticks) - 1):.1f}")
per_tick = f"{faults / len(inside):.1f}" if inside else "nan"
print(f"{(swaps[0] - start) / 1e6:.1f} {rate:.2f} {cpu:.1f} {rss} {hwm} "
      f"{','.join(intervals) or '-'} {per_tick} {len(inside)}")
EOF
  cd "$root"
  rm -rf "$dir"
}

# User and system CPU time of a process so far, in clock ticks (all its
# threads, the renderer's included); 0 once it has gone.
cpu_ticks() {
  awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0
}

# Minor page faults of a process so far (all its threads); 0 once it has gone.
minor_faults() {
  awk '{print $10}' "/proc/$1/stat" 2>/dev/null || echo 0
}

# A /proc/PID/status field in KiB (VmRSS: resident now, VmHWM: the peak).
status_kib() {
  awk -v key="$2:" '$1 == key {print $2}' "/proc/$1/status" 2>/dev/null || echo 0
}

# measure_run under a private Xvfb of its own.
run_measured() { "$xvfb" bash "$0" __measure_run "$@"; }

if [ "${1:-}" = __measure_run ]; then
  shift
  measure_run "$@"
  exit 0
fi

# scripts/bench.sh __step_ab OLD NEW [ROUNDS]: BM_SphereStep at k = 10, 32
# and 100 from two quivel_bench binaries, run alternately on one core
# (QUIVEL_BENCH_CORE, the last one by default), ROUNDS rounds of three
# repetitions each; prints the best and the median time per spring of each
# and the change, for a change to the step's kernels.
step_ab() {
  local old=$1 new=$2 rounds=${3:-8} core=${QUIVEL_BENCH_CORE:-$(($(nproc) - 1))}
  local dir round which
  dir=$(mktemp -d "${TMPDIR:-/tmp}/quivel-step-ab.XXXXXX")
  for round in $(seq "$rounds"); do
    for which in old new; do
      local bin=$old
      [ "$which" = new ] && bin=$new
      taskset -c "$core" "$bin" --benchmark_filter='^BM_SphereStep/(10|32|100)$' \
        --benchmark_repetitions=3 --benchmark_min_time=0.2 \
        --benchmark_out="$dir/$which.$round.json" --benchmark_out_format=json >/dev/null 2>&1
    done
  done
  python3 - "$dir" <<'EOF'
import glob, json, os, statistics, sys
times = {}
for path in glob.glob(os.path.join(sys.argv[1], "*.json")):
    which = os.path.basename(path).split(".")[0]
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") == "iteration" and not b.get("error_occurred"):
            times.setdefault((b["run_name"], which), []).append(b["per_spring"] * 1e9)
print("| benchmark | old best | new best | change | old median | new median | change |")
print("|---|---|---|---|---|---|---|")
for name in sorted({n for n, _ in times}, key=lambda n: int(n.split("/")[1])):
    o, n = times[(name, "old")], times[(name, "new")]
    bo, bn, mo, mn = min(o), min(n), statistics.median(o), statistics.median(n)
    print(f"| {name} | {bo:.2f} ns | {bn:.2f} ns | {100 * (bn - bo) / bo:+.1f} % | "
          f"{mo:.2f} ns | {mn:.2f} ns | {100 * (mn - mo) / mo:+.1f} % |")
EOF
  rm -rf "$dir"
}

if [ "${1:-}" = __step_ab ]; then
  shift
  step_ab "$@"
  exit 0
fi

usage() {
  cat <<'USAGE'
usage: scripts/bench.sh [--quick] [--baseline REV]
Runs every benchmark (build-bench/, built first) and writes
docs/performance.md from the run. --quick shortens every run; its figures are
rough. --baseline REV also measures quivel as built from git revision REV,
taking turns with the programs of this tree.
USAGE
}
quick=0
baseline_rev=
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --baseline)
      [ $# -ge 2 ] || { usage >&2; exit 2; }
      baseline_rev=$2
      shift
      ;;
    --help | -h) usage; exit 0 ;;
    *) echo "bench: unknown argument: $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

source "$root/scripts/deps.sh"
quivel_install "${quivel_packages[@]}" python3
# A revision from before the studio's panel drew with ImGui writes its text
# with FTGL, which its baseline build needs.
if [ -n "$baseline_rev" ]; then
  quivel_install libftgl-dev
fi

echo "bench: building in $build" >&2
# quivel-studio builds on quivel-lab's analysis, so the lab is built too.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUIVEL_BUILD_TESTS=OFF \
  -DQUIVEL_BUILD_LAB=ON -DQUIVEL_BUILD_BENCH=ON >/dev/null
jobs=${QUIVEL_BENCH_JOBS:-$(nproc)}
cmake --build "$build" -j "$jobs" --target quivel quivel_bench quivel_draw_bench \
  quivel_swap_probe quivel-studio quivel_studio_bench >/dev/null
studio=$build/studio/quivel-studio

baseline=
studio_baseline=
if [ -n "$baseline_rev" ]; then
  baseline_rev=$(git -C "$root" rev-parse --short "$baseline_rev^{commit}")
  echo "bench: building quivel at $baseline_rev in $build/baseline" >&2
  rm -rf "$build/baseline"
  mkdir -p "$build/baseline/src"
  git -C "$root" archive "$baseline_rev" | tar -x -C "$build/baseline/src"
  cmake -S "$build/baseline/src" -B "$build/baseline/build" -DCMAKE_BUILD_TYPE=Release \
    -DQUIVEL_BUILD_TESTS=OFF -DQUIVEL_BUILD_LAB=ON >/dev/null
  cmake --build "$build/baseline/build" -j "$jobs" --target quivel >/dev/null
  baseline=$build/baseline/build/app/quivel
  if cmake --build "$build/baseline/build" -j "$jobs" --target quivel-studio >/dev/null 2>&1; then
    studio_baseline=$build/baseline/build/studio/quivel-studio
  fi
fi

# The raw results stay beside the build, for a look after the run.
out=$build/bench-results
rm -rf "$out"
mkdir -p "$out"
echo "$baseline_rev" >"$out/baseline.txt"

if [ "$quick" = 1 ]; then
  reps=2 step_time=0.05 draw_time=0.02 start_runs=2 tps_runs=1 tps_window=3 range_window=2
  paused_warm=8
else
  reps=5 step_time=0.3 draw_time=0.1 start_runs=5 tps_runs=3 tps_window=10 range_window=4
  paused_warm=10
fi

echo "bench: step, build, clock, divider and bandwidth" >&2
"$build/bench/quivel_bench" --benchmark_repetitions=$reps --benchmark_min_time=$step_time \
  --benchmark_enable_random_interleaving=true \
  --benchmark_out="$out/core.json" --benchmark_out_format=json >/dev/null
if python3 - "$out/core.json" <<'EOF'
import json, sys
bad = [f"{b['name']}: {b.get('error_message', '')}" for b in json.load(open(sys.argv[1]))["benchmarks"]
       if b.get("error_occurred")]
print("\n".join(bad), file=sys.stderr)
sys.exit(1 if bad else 0)
EOF
then :; else
  echo "bench: a step benchmark timed a ball that tore or went non-finite (above)" >&2
  exit 1
fi

# Instructions per spring and step: callgrind counts every instruction that
# SoftSphere::step runs, whatever the machine's load, and how often it ran.
: >"$out/instructions.txt"
if command -v valgrind >/dev/null; then
  echo "bench: the step's instructions per spring (callgrind)" >&2
  for k in 10 32 100; do
    valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.$k" \
      "$build/bench/quivel_bench" \
      --benchmark_filter="^BM_SphereStep/$k\$" --benchmark_min_time=0.01 >/dev/null 2>&1
    callgrind_annotate --tree=caller --inclusive=yes "$out/callgrind.$k" \
      >"$out/callgrind.$k.txt" 2>/dev/null
    python3 - "$out/callgrind.$k.txt" "$k" >>"$out/instructions.txt" <<'EOF'
import re, sys
# The inclusive cost of SoftSphere::step() and how often its callers called it.
calls, cost = 0, 0
lines = open(sys.argv[1]).read().splitlines()
for i, line in enumerate(lines):
    m = re.match(r"\s*([\d,]+) .*\*\s+\S*SoftSphere::step\(\) ", line)
    if m:
        cost = int(m.group(1).replace(",", ""))
        j = i - 1
        while j >= 0 and "<" in lines[j]:
            calls += sum(int(n) for n in re.findall(r"\((\d+)x\)", lines[j]))
            j -= 1
        break
k = int(sys.argv[2])
springs = 2 * k * k + 2 * k * (3 * k - 2)
if calls:
    print(f"{k} {calls} {cost / calls / springs:.1f}")
EOF
  done
fi

echo "bench: views and star field (Xvfb)" >&2
"$xvfb" "$build/bench/quivel_draw_bench" --benchmark_repetitions=$reps \
  --benchmark_min_time=$draw_time --benchmark_enable_random_interleaving=true \
  --benchmark_out="$out/draw.json" --benchmark_out_format=json >/dev/null

echo "bench: quivel-studio's instruments (Xvfb)" >&2
"$xvfb" "$build/bench/quivel_studio_bench" --benchmark_repetitions=$reps \
  --benchmark_min_time=$draw_time --benchmark_enable_random_interleaving=true \
  --benchmark_out="$out/studio_draw.json" --benchmark_out_format=json >/dev/null

# The programs measured, by name; each measurement below takes them in turn.
programs=("quivel=$build/app/quivel" "studio=$studio")
if [ -n "$baseline" ]; then
  programs+=("baseline=$baseline")
fi

# The studios measured running and paused at the defaults: this tree's, and
# the baseline's where it has one.
studios=("studio=$studio")
if [ -n "$studio_baseline" ]; then
  studios+=("studio_before=$studio_baseline")
fi

# run_as NAME ARGS...: run_measured with the program of that name.
run_as() {
  local name=$1 entry
  shift
  for entry in "${programs[@]}" "${studios[@]}"; do
    if [ "${entry%%=*}" = "$name" ]; then
      QUIVEL_BENCH_QUIVEL=${entry#*=} run_measured "$@"
      return
    fi
  done
}
names=()
for entry in "${programs[@]}"; do
  names+=("${entry%%=*}")
done

echo "bench: first frame and memory, at the defaults and at k = 316" >&2
: >"$out/startup.txt"
for _ in $(seq $start_runs); do
  for k in default 316; do
    for name in "${names[@]}"; do
      echo "$name $k $(run_as "$name" "$k" - 0 0.5)" >>"$out/startup.txt"
    done
  done
done

echo "bench: ticks per second and CPU use at the defaults" >&2
: >"$out/idle.txt"
for _ in $(seq $tps_runs); do
  for name in "${names[@]}" ${studio_baseline:+studio_before}; do
    echo "$name $(run_as "$name" default - 1 "$tps_window")" >>"$out/idle.txt"
  done
done

# A paused studio left alone: P at the first frame, then the CPU use over
# the window from `paused_warm` seconds on, once the start-up verdict, which
# is formed meanwhile on a thread of its own, is done (quivel-lab forms it
# at k = 100 in about 5 s).
echo "bench: CPU use of a paused studio, at the defaults and at k = 100" >&2
: >"$out/paused.txt"
for _ in $(seq $tps_runs); do
  for k in default 100; do
    for entry in "${studios[@]}"; do
      echo "${entry%%=*} $k $(run_as "${entry%%=*}" "$k" p "$paused_warm" "$tps_window")" \
        >>"$out/paused.txt"
    done
  done
done

# The real-time range of every program, bisected side by side: in each round
# every program still bisecting probes its own next k, in an order that
# alternates between rounds, so that the machine's load drifts over all of
# them alike. A probe is a fresh run and, while it falls short of 19 ticks
# per second, up to two more; the best rate counts, as for the benchmarks'
# repetitions. Writes range_NAME.txt (the range) and range_NAME.log ("k
# rate" per probe) for each.
range_side_by_side() {
  local key=$1 lo=$2 hi=$3 tag=$4
  shift 4
  python3 - "$0" "$out" "$key" "$lo" "$hi" "$range_window" "$tag" "$@" <<'EOF'
import os, subprocess, sys
script, out, key, lo, hi, window, tag = sys.argv[1:8]
programs = dict(entry.split("=", 1) for entry in sys.argv[8:])
xvfb = os.path.join(os.path.dirname(script), "..", "tests", "support", "with-xvfb.sh")

def rate(path, k):
    best = 0.0
    for _ in range(3):
        line = subprocess.run([xvfb, "bash", script, "__measure_run", str(k), key, "1", window],
                              env=dict(os.environ, QUIVEL_BENCH_QUIVEL=path),
                              capture_output=True, text=True).stdout.split()
        best = max(best, float(line[1]) if len(line) > 1 else 0.0)
        if best >= 19.0:
            break
    return best

state = {name: {"lo": int(lo), "hi": int(hi), "phase": "lo", "log": []} for name in programs}
round_ = 0
while any(s["phase"] != "done" for s in state.values()):
    order = sorted(state) if round_ % 2 == 0 else sorted(state, reverse=True)
    round_ += 1
    for name in order:
        s = state[name]
        if s["phase"] == "done":
            continue
        k = {"lo": s["lo"], "hi": s["hi"]}.get(s["phase"], (s["lo"] + s["hi"]) // 2)
        r = rate(programs[name], k)
        s["log"].append((k, r))
        meets = r >= 19.0
        if s["phase"] == "lo":
            s["phase"] = "hi" if meets else "done"
            if not meets:
                s["lo"] = k - 1
        elif s["phase"] == "hi":
            if meets:
                s["lo"], s["phase"] = k, "done"
            else:
                s["phase"] = "mid"
        else:
            s["lo" if meets else "hi"] = k
        if s["phase"] == "mid" and s["hi"] - s["lo"] <= 1:
            s["phase"] = "done"
        print(f"bench:   {name} k = {k}: {r:.2f} ticks per second", file=sys.stderr)
for name, s in state.items():
    with open(os.path.join(out, f"range_{tag}_{name}.txt"), "w") as f:
        f.write(f"{s['lo']}\n")
    with open(os.path.join(out, f"range_{tag}_{name}.log"), "w") as f:
        f.writelines(f"{k} {r:.2f}\n" for k, r in s["log"])
EOF
}

echo "bench: real-time range, surface view: ${names[*]} side by side" >&2
range_side_by_side - 10 640 surface "${programs[@]}"
echo "bench: real-time range, surface and springs views, quivel" >&2
range_side_by_side 3 10 320 springs "quivel=$build/app/quivel"

# The first seconds near the edge of the range, at k = 290: a program that
# starts slowly shows it here as tick intervals above 51 ms, and one whose
# heap churns as page faults per tick.
edge=290
echo "bench: tick intervals and page faults over the first seconds at k = $edge" >&2
echo "$edge" >"$out/edge.txt"
: >"$out/first_seconds.txt"
for _ in $(seq $tps_runs); do
  for name in "${names[@]}"; do
    echo "$name $(run_as "$name" "$edge" - 0 6)" >>"$out/first_seconds.txt"
  done
done

{
  echo "cpu=$(lscpu | sed -n 's/^Model name: *//p' | head -1)"
  echo "cores=$(nproc)"
  echo "memory=$(free -g | awk '/^Mem:/ {print $2}') GiB"
  echo "kernel=$(uname -r)"
  echo "os=$(. /etc/os-release && echo "$PRETTY_NAME")"
  echo "compiler=$(c++ --version | head -1)"
  echo "glibc=$(ldd --version | head -1 | awk '{print $NF}')"
  echo "load=$(cut -d' ' -f1-3 /proc/loadavg)"
  echo "date=$(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "quick=$quick"
  echo "window=$tps_window"
} >"$out/machine.txt"

python3 "$root/scripts/bench_report.py" "$out" >"$out/performance.md"
cp "$out/performance.md" "$root/docs/performance.md"
echo "bench: wrote docs/performance.md" >&2
