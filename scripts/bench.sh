#!/usr/bin/env bash
# Runs every benchmark and writes docs/performance.md from one run.
#
#   scripts/bench.sh [--quick]
#
# - quivel_bench: the sphere's build and step (beside the plain step,
#   SoftSphere::stepPlain) and the single-core memory bandwidth, headless;
# - quivel_draw_bench: each view of the sphere against a bare loop of the same
#   OpenGL calls, and the star field's build, under a private Xvfb;
# - the real program, timed from outside through a preloaded swap probe
#   (bench/swap_probe.c), each run under its own Xvfb: time to first frame,
#   ticks per second at the defaults, and the real-time range (the largest
#   NZ = NXY that keeps 19 ticks per second, with the surface view and with
#   the springs view on too), found by bisection with a temporary quivel.cfg.
#
# - quivel-studio beside quivel: the studio's instruments per frame
#   (quivel_studio_bench), the real-time range of each (the studio with its
#   panel and chart on), and the CPU use and tick rate of each at the
#   defaults; appended to docs/performance.md as its own section
#   (scripts/bench.sh __studio [--quick] runs that section alone).
#
# The build goes to build-bench/ (QUIVEL_BENCH_BUILD overrides it). --quick
# shortens every run, for trying the script; its figures are rough.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUIVEL_BENCH_BUILD:-$root/build-bench}
xvfb=$root/tests/support/with-xvfb.sh
probe=$build/bench/libquivel_swap_probe.so
# QUIVEL_BENCH_QUIVEL times another build of the program with the same probe
# (for a before-and-after comparison).
quivel=${QUIVEL_BENCH_QUIVEL:-$build/app/quivel}

# One run of the real program under the current display, in a copy of data/
# with NZ = NXY = k. Prints "first_frame_ms ticks_per_second": the time from
# starting the program to its first buffer swap, and the rate of swaps (one
# per tick) over `window` seconds that start `warm` seconds after the first
# frame. With springs=1, key 3 turns the springs view on at the first frame.
# A third figure is the program's CPU use over the same window, in percent
# of one core.
measure_run() {
  local k=$1 springs=$2 warm=$3 window=$4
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
      echo "bench: quivel at k = $k drew no frame" >&2
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      rm -rf "$dir"
      echo "nan 0"
      return 0
    fi
    sleep 0.05
    waited=$((waited + 1))
  done
  if [ "$springs" = 1 ]; then
    xdotool key 3
  fi
  sleep "$warm"
  local cpu0 cpu1
  cpu0=$(cpu_ticks "$pid")
  sleep "$window"
  cpu1=$(cpu_ticks "$pid")
  sleep 0.2
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  python3 - "$dir/swaps" "$start" "$warm" "$window" "$cpu0" "$cpu1" "$(getconf CLK_TCK)" <<'EOF'
import sys
swaps = [int(line) for line in open(sys.argv[1]) if line.strip()]
start, warm, window = int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
cpu0, cpu1, hz = int(sys.argv[5]), int(sys.argv[6]), int(sys.argv[7])
cpu = 100.0 * (cpu1 - cpu0) / hz / window if window > 0 else 0.0
t0 = swaps[0] + warm * 1e9
inside = [t for t in swaps if t0 <= t <= t0 + window * 1e9]
rate = (len(inside) - 1) / ((inside[-1] - inside[0]) / 1e9) if len(inside) > 1 else 0.0
print(f"{(swaps[0] - start) / 1e6:.1f} {rate:.2f} {cpu:.1f}")
EOF
  cd "$root"
  rm -rf "$dir"
}

# User and system CPU time of a process so far, in clock ticks (all its
# threads, the renderer's included); 0 once it has gone.
cpu_ticks() {
  awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0
}

# measure_run under a private Xvfb of its own.
run_measured() { "$xvfb" bash "$0" __measure_run "$@"; }

# The rate at k: a fresh run, and on a shared machine up to two more while it
# falls short; the best counts, as for the benchmarks' repetitions. Logged as
# "k rate".
probe_rate() {
  local k=$1 springs=$2 log=$3
  local rate again tries=1
  rate=$(run_measured "$k" "$springs" 1 $range_window | cut -d' ' -f2)
  while ! meets "$rate" && [ $tries -lt 3 ]; do
    again=$(run_measured "$k" "$springs" 1 $range_window | cut -d' ' -f2)
    rate=$(python3 -c "print(max($rate, $again))")
    tries=$((tries + 1))
  done
  echo "$k $rate" >>"$log"
  echo "$rate"
}

meets() { python3 -c "import sys; sys.exit(0 if $1 >= 19 else 1)"; }

# Largest k in [lo, hi] whose rate is at least 19 ticks per second, assuming
# the rate falls as k grows.
bisect() {
  local springs=$1 lo=$2 hi=$3 log=$4
  : >"$log"
  if ! meets "$(probe_rate "$lo" "$springs" "$log")"; then
    echo "$((lo - 1))"
    return
  fi
  if meets "$(probe_rate "$hi" "$springs" "$log")"; then
    echo "$hi"
    return
  fi
  while [ $((hi - lo)) -gt 1 ]; do
    local mid=$(((lo + hi) / 2))
    if meets "$(probe_rate "$mid" "$springs" "$log")"; then
      lo=$mid
    else
      hi=$mid
    fi
  done
  echo "$lo"
}

if [ "${1:-}" = __measure_run ]; then
  shift
  measure_run "$@"
  exit 0
fi

# scripts/bench.sh __range SPRINGS LO HI LOG: one bisection alone, with the
# program named by QUIVEL_BENCH_QUIVEL (the build must hold the probe).
if [ "${1:-}" = __range ]; then
  range_window=${QUIVEL_BENCH_WINDOW:-4}
  bisect "$2" "$3" "$4" "$5"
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
        --benchmark_out="$dir/$which.$round.json" --benchmark_out_format=json >/dev/null
    done
  done
  python3 - "$dir" <<'EOF2'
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
EOF2
  rm -rf "$dir"
}

if [ "${1:-}" = __step_ab ]; then
  shift
  step_ab "$@"
  exit 0
fi

# --- quivel-studio beside quivel ---------------------------------------------

# Measures the studio and quivel side by side into $1 and prints the section
# of docs/performance.md that shows them.
studio_section() {
  local out=$1 round
  local studio=$build/studio/quivel-studio
  echo "bench: quivel-studio's instruments (Xvfb)" >&2
  "$xvfb" "$build/bench/quivel_studio_bench" --benchmark_repetitions=$reps \
    --benchmark_min_time=$draw_time --benchmark_enable_random_interleaving=true \
    --benchmark_out="$out/studio_draw.json" --benchmark_out_format=json >/dev/null
  echo "bench: CPU use and ticks per second at the defaults, quivel and the studio" >&2
  : >"$out/studio_idle.txt"
  for round in 1 2 3; do
    echo "quivel $(run_measured default 0 1 "$tps_window")" >>"$out/studio_idle.txt"
    echo "studio $(QUIVEL_BENCH_QUIVEL=$studio run_measured default 0 1 "$tps_window")" \
      >>"$out/studio_idle.txt"
  done
  echo "bench: real-time range, quivel and then the studio" >&2
  bisect 0 10 640 "$out/studio_range_quivel.log" >"$out/studio_range_quivel.txt"
  QUIVEL_BENCH_QUIVEL=$studio bisect 0 10 640 "$out/studio_range_studio.log" \
    >"$out/studio_range_studio.txt"
  python3 - "$out" <<'EOF'
import json, os, statistics, sys
out = sys.argv[1]
draw = [b for b in json.load(open(os.path.join(out, "studio_draw.json")))["benchmarks"]
        if b.get("run_type") == "iteration"]
def ms(name):
    times = [b["real_time"] for b in draw if b["name"].startswith(name + "/")]
    return f"{statistics.median(times):.2f}" if times else "n/a"
idle = {"quivel": [], "studio": []}
for line in open(os.path.join(out, "studio_idle.txt")):
    who, _, rate, cpu = line.split()
    idle[who].append((float(rate), float(cpu)))
def mid(who, i):
    return statistics.median(v[i] for v in idle[who])
rq = int(open(os.path.join(out, "studio_range_quivel.txt")).read())
rs = int(open(os.path.join(out, "studio_range_studio.txt")).read())
print("\n## quivel-studio beside quivel\n")
load = open("/proc/loadavg").read().split()[:3]
print("The two programs measured in the same run of `scripts/bench.sh`, taking turns, medians "
      f"of the runs; load average when the section ended {' '.join(load)}.\n")
print("| figure | quivel | quivel-studio |")
print("|---|---|---|")
n = len(idle["quivel"])
print(f"| ticks per second at the defaults (median of {n}) | {mid('quivel', 0):.1f} | "
      f"{mid('studio', 0):.1f} |")
print(f"| CPU use at the defaults, % of one core (median of {n}) | {mid('quivel', 1):.0f} | "
      f"{mid('studio', 1):.0f} |")
print(f"| real-time range: largest NZ = NXY at 19 ticks/s, surface view | {rq} | {rs} "
      f"({100.0 * (rs - rq) / rq:+.1f} %) |")
print("\nThe studio's panel and chart per frame (quivel_studio_bench, median ms; Mesa's "
      "software renderer):\n")
print("| case | NZ = NXY = 10 | 100 |")
print("|---|---|---|")
for label, name in (("the lit ball's frame alone", "BM_StudioFrame/{k}/0"),
                    ("the same frame with panel and chart", "BM_StudioFrame/{k}/1"),
                    ("panel and chart alone, with a glFinish of their own",
                     "BM_StudioInstruments/{k}/-1")):
    print(f"| {label} | {ms(name.format(k=10))} | {ms(name.format(k=100))} |")
EOF
}

# scripts/bench.sh __studio [--quick]: the studio's section alone, printed,
# from the build already in place.
if [ "${1:-}" = __studio ]; then
  if [ "${2:-}" = --quick ]; then
    reps=2 draw_time=0.02 tps_window=3 range_window=2
  else
    reps=5 draw_time=0.1 tps_window=10 range_window=4
  fi
  out=$build/bench-results-studio
  rm -rf "$out"
  mkdir -p "$out"
  studio_section "$out"
  exit 0
fi

usage() {
  cat <<'USAGE'
usage: scripts/bench.sh [--quick]
Runs every benchmark (build-bench/, built first) and writes
docs/performance.md from the run. --quick shortens every run; its figures are
rough.
USAGE
}
quick=0
case "$#:${1:-}" in
  0:) ;;
  1:--quick) quick=1 ;;
  1:--help | 1:-h) usage; exit 0 ;;
  *) echo "bench: unknown arguments: $*" >&2; usage >&2; exit 2 ;;
esac

source "$root/scripts/deps.sh"
quivel_install "${quivel_packages[@]}" python3

echo "bench: building in $build" >&2
# quivel-studio builds on quivel-lab's analysis, so the lab is built too.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUIVEL_BUILD_TESTS=OFF \
  -DQUIVEL_BUILD_LAB=ON -DQUIVEL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target quivel quivel_bench quivel_draw_bench \
  quivel_swap_probe quivel-studio quivel_studio_bench >/dev/null

# The raw results stay beside the build, for a look after the run.
out=$build/bench-results
rm -rf "$out"
mkdir -p "$out"

if [ "$quick" = 1 ]; then
  reps=2 step_time=0.05 draw_time=0.02 ttff_runs=2 tps_window=3 range_window=2
else
  reps=5 step_time=0.3 draw_time=0.1 ttff_runs=5 tps_window=10 range_window=4
fi

echo "bench: step, build and bandwidth" >&2
"$build/bench/quivel_bench" --benchmark_repetitions=$reps --benchmark_min_time=$step_time \
  --benchmark_enable_random_interleaving=true --benchmark_format=json \
  --benchmark_out="$out/core.json" --benchmark_out_format=json >/dev/null

echo "bench: views and star field (Xvfb)" >&2
"$xvfb" "$build/bench/quivel_draw_bench" --benchmark_repetitions=$reps \
  --benchmark_min_time=$draw_time --benchmark_enable_random_interleaving=true \
  --benchmark_out="$out/draw.json" --benchmark_out_format=json >/dev/null

run() { run_measured "$@"; }

echo "bench: time to first frame" >&2
: >"$out/ttff.txt"
for _ in $(seq $ttff_runs); do
  run default 0 0 0.5 | cut -d' ' -f1 >>"$out/ttff.txt"
done

echo "bench: ticks per second at the defaults" >&2
run default 0 1 $tps_window | cut -d' ' -f2 >"$out/tps.txt"

echo "bench: real-time range, surface view" >&2
bisect 0 10 640 "$out/range_surface.log" >"$out/range_surface.txt"
echo "bench: real-time range, surface and springs views" >&2
bisect 1 10 320 "$out/range_springs.log" >"$out/range_springs.txt"

{
  echo "cpu=$(lscpu | sed -n 's/^Model name: *//p' | head -1)"
  echo "cores=$(nproc)"
  echo "memory=$(free -g | awk '/^Mem:/ {print $2}') GiB"
  echo "kernel=$(uname -r)"
  echo "os=$(. /etc/os-release && echo "$PRETTY_NAME")"
  echo "compiler=$(c++ --version | head -1)"
  echo "load=$(cut -d' ' -f1-3 /proc/loadavg)"
  echo "date=$(date -u '+%Y-%m-%d %H:%M UTC')"
} >"$out/machine.txt"

python3 "$root/scripts/bench_report.py" "$out" >"$out/performance.md"
studio_section "$out" >>"$out/performance.md"
cp "$out/performance.md" "$root/docs/performance.md"
echo "bench: wrote docs/performance.md" >&2
