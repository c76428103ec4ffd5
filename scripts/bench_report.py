#!/usr/bin/env python3
"""Writes docs/performance.md (to stdout) from the files scripts/bench.sh
leaves in its output folder: core.json, draw.json and studio_draw.json
(Google Benchmark), instructions.txt (callgrind), startup.txt, idle.txt,
paused.txt, first_seconds.txt, range_*.txt/.log, edge.txt, baseline.txt and machine.txt.

Every benchmark figure is the best of the repetitions (the least disturbed
run on a shared machine); every figure of the real programs is the median of
its runs; ratios are formed from figures of the same run."""
import json
import statistics
import sys
from pathlib import Path

out = Path(sys.argv[1])
UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
LABEL = {"quivel": "quivel", "studio": "quivel-studio", "baseline": "quivel before",
         "studio_before": "quivel-studio before"}


def runs(path):
    data = json.loads(path.read_text())
    by_name = {}
    for b in data["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        by_name.setdefault(b.get("run_name", b["name"]), []).append(b)
    return data.get("context", {}), by_name


def seconds(b):
    return b["real_time"] * UNIT[b["time_unit"]]


def best(by_name, name, key=seconds):
    return min(key(b) for b in by_name[name])


def prefixed(by_name, prefix):
    return [b for name, bs in by_name.items() if name.startswith(prefix) for b in bs]


def text(name):
    path = out / name
    return path.read_text() if path.exists() else ""


def program_runs(name, sized=False):
    """{program: [fields]} from lines of "program first rate cpu rss hwm
    intervals [faults]"; with sized, "program k ..." and {(program, k): ...}."""
    rows = {}
    for line in text(name).splitlines():
        f = line.split()
        if not f:
            continue
        key, f = ((f[0], f[1]), f[2:]) if sized else (f[0], f[1:])
        rows.setdefault(key, []).append(f)
    return rows


def median_of(rows, index, scale=1.0):
    values = [float(r[index]) for r in rows if len(r) > index and r[index] not in ("nan", "-")]
    return statistics.median(values) * scale if values else float("nan")


core_context, core = runs(out / "core.json")
draw_context, draw = runs(out / "draw.json")
studio_context, studio_draw = runs(out / "studio_draw.json")
machine = dict(line.split("=", 1) for line in text("machine.txt").splitlines() if "=" in line)
baseline_rev = text("baseline.txt").strip()
startup = program_runs("startup.txt", sized=True)
idle = program_runs("idle.txt")
paused = program_runs("paused.txt", sized=True)
first_seconds = program_runs("first_seconds.txt")
programs = [p for p in ("quivel", "studio", "baseline") if p in idle]

sizes = [10, 32, 100, 316, 1000]
bandwidth = max(b["bytes_per_second"] for b in core["BM_BandwidthUpdate"])
copy_bandwidth = max(b["bytes_per_second"] for b in core["BM_BandwidthCopy"])
read_bandwidth = max(b["bytes_per_second"] for b in core["BM_BandwidthRead"])
clock = max(b["cycles_per_second"] for b in core["BM_CoreClock"])
divider = min(b["per_spring"] for b in core.get("BM_DivideSqrtFloor", [{"per_spring": 0}]))
instructions = {}
for line in text("instructions.txt").splitlines():
    k, calls, per_spring = line.split()
    instructions[int(k)] = (int(calls), float(per_spring))


def step_per_spring(k, name="BM_SphereStep"):
    return min(b["per_spring"] for b in core[f"{name}/{k}"])


def floor_per_spring(k):
    b = core[f"BM_SphereStep/{k}"][0]
    return b["floor_bytes"] / bandwidth / b["springs"]


def rng(tag, name):
    t = text(f"range_{tag}_{name}.txt").strip()
    return int(t) if t else None


def probes(tag, name):
    rows = [line.split() for line in text(f"range_{tag}_{name}.log").splitlines() if line.strip()]
    return ", ".join(f"{k}: {r}" for k, r in sorted(rows, key=lambda p: int(p[0])))


def studio_ms(name):
    bs = prefixed(studio_draw, name + "/")
    return min(seconds(b) for b in bs) * 1e3 if bs else float("nan")


lines = []
w = lines.append

# --- head -------------------------------------------------------------------
w("# Performance")
w("")
w("Every figure on this page up to \"Threads for the tools\" comes from one run of")
w("`scripts/bench.sh`, which wrote it; that last section, measured by hand with the")
w("commands it names, is carried over from the page as it stood. A benchmark's")
w("figure is the best of its repetitions and a real program's")
w("the median of its runs; the repetitions and the programs take turns, and every")
w("ratio compares figures taken side by side in the same run, because the machine")
w("is shared and its speed drifts.")
if machine.get("quick") == "1":
    w("")
    w("**This page is from a `--quick` run: its figures are rough.**")
w("")
w("To measure again (on the machine below, under loads like the one shown, runs with")
w("`--baseline` took 15 and 19 minutes, the build included, and a `--quick` one 10):")
w("")
w("```sh")
w("scripts/bench.sh                    # this tree's quivel and quivel-studio")
w("scripts/bench.sh --baseline REV     # and quivel as built from git revision REV, taking turns")
w("```")
w("")
w("It builds a Release build in `build-bench/`, leaves the raw results in")
w("`build-bench/bench-results/` and rewrites this page. `scripts/bench.sh __step_ab OLD NEW`")
w("compares two `quivel_bench` binaries' step on one pinned core.")
w("")
w("## The machine")
w("")
w("| | |")
w("|---|---|")
w(f"| processor | {machine.get('cpu', '?')}, {clock / 1e9:.2f} GHz while the step runs (`BM_CoreClock`) |")
w(f"| cores | {machine.get('cores', '?')}, shared with other work (the step and the frame use one) |")
w(f"| memory | {machine.get('memory', '?')} |")
w(f"| system | {machine.get('os', '?')}, Linux {machine.get('kernel', '?')}, glibc {machine.get('glibc', '?')} |")
w(f"| compiler | {machine.get('compiler', '?')}, Release (-O3) |")
w(f"| OpenGL | {draw_context.get('gl_renderer', '?')}, {draw_context.get('gl_version', '?')}, under Xvfb |")
w(f"| load average when the run ended | {machine.get('load', '?')} |")
w(f"| date | {machine.get('date', '?')} |")
if baseline_rev:
    w(f"| quivel before | built from git revision `{baseline_rev}` |")
w("")

# --- summary ----------------------------------------------------------------
rq, rs, rb = rng("surface", "quivel"), rng("surface", "studio"), rng("surface", "baseline")
t10 = step_per_spring(10)
t316 = step_per_spring(316)
surface316 = best(draw, "BM_SphereDraw/surface/316/real_time")
floor_surface316 = best(draw, "BM_SphereDrawFloor/surface/316/real_time")
first = {(p, k): median_of(startup.get((p, k), []), 0) for p in programs for k in ("default", "316")}
w("## What limits each figure")
w("")
w("| figure | now | what limits it |")
w("|---|---|---|")
ins10 = instructions.get(10, (0, float("nan")))[1]
w(f"| the step, k ≤ 100 | {t10 * 1e9:.1f} ns = {t10 * clock:.0f} cycles per spring (k = 10) | "
  f"its instructions{f' ({ins10:.0f} per spring)' if 10 in instructions else ''} and their latency; the divides and square roots "
  f"alone need {divider * clock:.1f} cycles |")
w(f"| the step, k ≥ 316 | {t316 * 1e9:.1f} ns per spring (k = 316) | memory bandwidth: "
  f"{t316 / floor_per_spring(316):.2f} x the floor of {floor_per_spring(316) * 1e9:.1f} ns |")
w(f"| a frame | the surface at k = 316 in {surface316 * 1e3:.1f} ms | Mesa's software renderer: "
  f"the same calls from flat arrays take {floor_surface316 * 1e3:.1f} ms |")
if rq:
    row = f"| the real-time range | quivel {rq}, quivel-studio {rs}"
    if rb:
        row += f", quivel before {rb}"
    w(row + " | the frame, then the step (below) |")
if "studio" in programs:
    w(f"| the studio's first frame at k = 316 | {first[('studio', '316')]:.0f} ms, "
      f"{first[('studio', '316')] / first[('quivel', '316')]:.2f} x quivel's | "
      "the lattice's build and the star field, as quivel's; the verdict is formed after it, "
      "off the frame's thread |")
w("")

# --- the step ---------------------------------------------------------------
w("## The step")
w("")
w("`BM_SphereStep/<k>` is `SoftSphere::step` on a lattice of NZ = NXY = k;")
w("`BM_SphereStepReference/<k>` is the plain step (`SoftSphere::stepPlain`: `applyForce`")
w("of every spring, the push, `integrate` of every mass, then the box), which gives")
w("the same bits (tests/identity/step_identity_test.cpp). Times are per spring and")
w("step; there are about four springs per mass. Every tick pushes, up on one tick and")
w("down on the next, a whole key press at k = 10 and 10 / k of one beyond, where the")
w("rings lie closer: a key held for tens of ticks, as a user holds it, tears the")
w("lattice from k = 32 on. Each run checks at its end that every mass is finite, no")
w("spring is over-stretched and the box is where the ball was built, and fails")
w("otherwise; `scripts/bench.sh` stops on such a failure.")
w("")
w("| k | springs | reference | step | cycles per spring | instructions per spring | speed-up | bandwidth floor | step / floor |")
w("|---|---|---|---|---|---|---|---|---|")
for k in sizes:
    if f"BM_SphereStep/{k}" not in core:
        continue
    springs = int(core[f"BM_SphereStep/{k}"][0]["springs"])
    t_fast = step_per_spring(k)
    t_ref = step_per_spring(k, "BM_SphereStepReference")
    floor = floor_per_spring(k)
    note = " (in cache)" if k <= 100 else ""
    ins = f"{instructions[k][1]:.0f}" if k in instructions else "-"
    w(f"| {k} | {springs} | {t_ref * 1e9:.1f} ns | {t_fast * 1e9:.1f} ns | {t_fast * clock:.0f} | "
      f"{ins} | {t_ref / t_fast:.2f} x | {floor * 1e9:.1f} ns{note} | {t_fast / floor:.2f} |")
w("")
w("**k ≤ 100: instructions and latency.** The lattice fits in cache, so memory is not")
w("what the step waits for. Cycles are the time per spring multiplied by the clock that")
w(f"`BM_CoreClock` measures ({clock / 1e9:.2f} GHz: a chain of dependent additions, one cycle")
w("each, as the processor's own counters are not open to programs here); instructions")
w("are counted by callgrind over every call of `SoftSphere::step` (the springs, the")
w("push, the masses and the box). Per eight springs the kernel needs two 4-lane")
w("double square roots and three 8-lane float divides, and per two masses two 4-lane")
w("divides: `BM_DivideSqrtFloor` issues exactly these, independent of each other, in")
w(f"{divider * 1e9:.2f} ns = {divider * clock:.1f} cycles per spring. The rest of a spring's")
w(f"{t10 * clock:.0f} cycles goes to the work around them: gathering eight springs' masses into")
w("lanes, the transposes, the scatter of eight forces to sixteen masses one spring after")
w("the other (slot order keeps the sums bit for bit), the push and the integrate pass.")
if 10 in instructions:
    w(f"{ins10:.0f} instructions in {t10 * clock:.0f} cycles is {ins10 / (t10 * clock):.1f} a cycle: the step is bound by how many")
    w("instructions it runs and how long their chains are, not by any one unit.")
else:
    w("(This run counted no instructions: valgrind was not installed, and the")
    w("instructions column is empty.)")
w("")
b = core["BM_SphereStep/316"][0]
springs, masses = int(b["springs"]), int(b["masses"])
sb, mb = int(b["spring_bytes"]), int(b["mass_bytes"])
total = b["floor_bytes"]
w(f"**k ≥ 316: the bandwidth of the layout.** At k = 316 the lattice holds {springs} springs")
w(f"of {sb} bytes and {masses} masses of {mb} bytes, {(springs * sb + masses * mb) / 1e6:.1f} MB in all,")
w("about twice the last-level cache, so a step finds nothing of the previous step in")
w("cache. It must read every spring and write it back (force, relative velocity and")
w("the over-stretch flag change), read every mass and write its force back while the")
w("springs act, and read and write every mass again when the masses integrate:")
w("")
w(f"    bytes = 2 x {springs} x {sb} + 4 x {masses} x {mb} = {total / 1e6:.1f} MB")
w("")
w("The step's access is a read of a cache line followed by a write-back of the same")
w("line, so the bandwidth that bounds it is that of the in-place update")
w("(`BM_BandwidthUpdate`, a[i] = a[i] x s + c over 256 MiB, counting the read and the")
w(f"write-back): {bandwidth / 1e9:.1f} GB/s on one core (copy: {copy_bandwidth / 1e9:.1f} GB/s,")
w(f"read alone: {read_bandwidth / 1e9:.1f} GB/s).")
w("")
w(f"    floor = {total / 1e6:.1f} MB / {bandwidth / 1e9:.1f} GB/s = "
  f"{total / bandwidth * 1e3:.2f} ms per step = {floor_per_spring(316) * 1e9:.2f} ns per spring")
w("")
w(f"The step takes {t316 * 1e9:.2f} ns per spring there, {t316 / floor_per_spring(316):.2f} x the floor;")
if "BM_SphereStep/1000" in core:
    t1000 = step_per_spring(1000)
    w(f"at k = 1000 ({int(core['BM_SphereStep/1000'][0]['springs'])} springs, "
      f"{core['BM_SphereStep/1000'][0]['floor_bytes'] / 1e9:.2f} GB a step) {t1000 * 1e9:.2f} ns, "
      f"{t1000 / floor_per_spring(1000):.2f} x.")
w("A faster step there needs fewer bytes per spring, not fewer instructions.")
w("")
w("How the step gets there, keeping every result bit for bit (sim/soft_sphere_avx2.cpp):")
w("")
w("- A single operation on two floats done in double and stored as a float gives the")
w("  same float as the operation done in float (a double has more than twice a float's")
w("  precision), so differences, quotients and products of two floats are formed in")
w("  float; the length, the extension and the magnitude, which have several terms,")
w("  stay in double in the same order.")
w("- Eight springs are gathered into lanes, formed at once with AVX2 (the masses they")
w("  read do not change while the springs act) and scattered: their forces are added")
w("  to the masses one spring after the other in slot order, which gives the same")
w("  sums. A batch with an over-stretched spring keeps the springs before it and runs")
w("  the rest in order through `Spring::applyForce`, so the velocity cut reaches every")
w("  later spring and `rand` is drawn in the same order.")
w("- The masses integrate with one 4-lane operation per vector field and the box is")
w("  fitted in the same pass; the push on the few masses it reaches is a loop of its")
w("  own before it.")
w("- Where the processor has no AVX2 the step is the plain step itself (the reference")
w("  column), and the sphere's tests run a second time with the kernels compiled out.")
w("")
build_rows = [(k, best(core, f"BM_SphereBuild/{k}")) for k in sizes if f"BM_SphereBuild/{k}" in core]
w("Building the lattice (`BM_SphereBuild/<k>`): " + ", ".join(
    f"k = {k}: {t * 1e3:.2f} ms" for k, t in build_rows) + ".")
w("")

# --- the threaded step -----------------------------------------------------
threaded = {}
for name, bs in core.items():
    parts = name.split("/")
    if parts[0] == "BM_ThreadedStep" and len(parts) >= 3:
        k, n = int(parts[1].split(":")[1]), int(parts[2].split(":")[1])
        threaded[(k, n)] = min(seconds(b) for b in bs)
if threaded:
    ks = sorted({k for k, _ in threaded})
    ns = sorted({n for _, n in threaded})
    w("**The tools' step on several threads** (`BM_ThreadedStep/k/threads`,")
    w("sim/threaded_step.h, the same pushes as `BM_SphereStep`, the calling thread among")
    w("the threads), in this run, not pinned, on the machine's free cores as the")
    w("scheduler found them; a step's time, against the one-thread step (`BM_SphereStep`):")
    w("")
    w("| k | step | " + " | ".join(f"{n} thread{'s' if n > 1 else ''}" for n in ns) + " |")
    w("|---|---|" + "---|" * len(ns))
    for k in ks:
        plain = best(core, f"BM_SphereStep/{k}") if f"BM_SphereStep/{k}" in core else float("nan")
        cells = [f"{threaded[(k, n)] * 1e3:.2f} ms" if (k, n) in threaded else "-" for n in ns]
        w(f"| {k} | {plain * 1e3:.2f} ms | " + " | ".join(cells) + " |")
    w("")
    w("On one thread the threaded step does more than the plain one (the slots and the")
    w("masses' sums of them); it pays from two threads on, as long as each thread has a")
    w("core to itself: a thread the machine's other work holds up holds up its phase.")
    w("")

# --- frames -----------------------------------------------------------------
w("## Frames")
w("")
w("`BM_SphereDraw/<view>/<k>` draws one view alone in the program's own window and")
w("OpenGL state, from the scene's starting camera, with `glFinish` inside the timing.")
w("`BM_SphereDrawFloor/<view>/<k>` sends the same OpenGL calls (the same primitives,")
w("colours, normals, widths and order) from flat arrays prepared beforehand: the")
w("renderer's own cost. The surface view recomputes every normal in the pass that")
w("sends it, eight triangles at a time, and no view allocates (the benchmark counts")
w("every `operator new` during the timed draws, after one untimed frame in which the")
w("renderer builds its shaders for the view). The two lights are positional with the")
w("scene's colours, as the per-vertex lighting is most of the surface view's cost.")
w("Every frame starts in the line state of start-up (smoothing off, width 1). The")
w("benchmark keeps the heap as the programs do (below).")
w("")
w("| view | k | draw | floor | draw / floor | allocations per frame |")
w("|---|---|---|---|---|---|")
worst = 0.0
for view in ["surface", "springs", "forces", "velocities", "box"]:
    for k in [10, 32, 100, 316]:
        name = f"BM_SphereDraw/{view}/{k}/real_time"
        d = best(draw, name)
        f = best(draw, f"BM_SphereDrawFloor/{view}/{k}/real_time")
        allocs = max(b.get("allocations_per_frame", 0) for b in draw[name])
        worst = max(worst, d / f)
        w(f"| {view} | {k} | {d * 1e3:.2f} ms | {f * 1e3:.2f} ms | {d / f:.2f} | {allocs:g} |")
w("")
w(f"The largest ratio is {worst:.2f}: a frame's time is the software renderer's. Its")
w("antialiased lines (the springs view) cost it most.")
w("")

# --- the renderer's heap ----------------------------------------------------
edge = text("edge.txt").strip()
faults = {p: median_of(first_seconds.get(p, []), 6) for p in programs}
w("## The renderer's memory, frame after frame")
w("")
w("Mesa's software renderer bins each frame's triangles into 64 KiB blocks that it")
w("allocates while the sphere is drawn and frees once the frame is rasterised. With")
w("glibc's default trim threshold (128 KiB) that memory went back to the kernel at")
w("the end of every frame, from the top of the heap, and the next frame mapped it")
w("again, the kernel faulting in and zeroing every page. quivel-studio escaped it by")
w("accident: its start-up analysis frees blocks of several megabytes, and each such")
w("free raises glibc's thresholds. Both programs now fix the thresholds at start-up")
w("(app/heap_policy.cpp: blocks below 32 MiB come from the heap, and up to 1 GiB of")
w("freed heap is kept), so the blocks one frame frees serve the next. The browser")
w("build has no such churn: its heap never grows back down, and its renderer is the")
w("browser's.")
if first_seconds and edge:
    w("")
    w(f"Minor page faults per tick at k = {edge} with the surface view: the kernel's count")
    w("for the process, all its threads, over the runs of the first seconds below (median")
    w("of the runs). A fault is the kernel mapping in a page that the process touched and")
    w("did not have:")
    w("")
    w("| program | page faults per tick |")
    w("|---|---|")
    for p in programs:
        w(f"| {LABEL[p]} | {faults[p]:.0f} |")
    baseline_src = out.parent / "baseline" / "src"
    if "baseline" in programs and baseline_src.is_dir():
        kept = (baseline_src / "app" / "heap_policy.cpp").exists()
        w("")
        if kept:
            w(f"quivel before (`{baseline_rev}`) already keeps the heap: its row is no")
            w("before-and-after of the kept heap.")
        else:
            w(f"quivel before (`{baseline_rev}`) has no heap policy: its row is the program")
            w("without the kept heap, every frame's blocks given back to the kernel and")
            w("faulted in again, zeroed, in the next.")
w("")

# --- the range --------------------------------------------------------------
w("## Real-time range")
w("")
w("The largest NZ = NXY at which a program keeps at least 19 ticks per second, found")
w("by bisection over k; each probe a fresh run with a temporary quivel.cfg, its rate")
w("measured over a few seconds that start a second after the first frame (a probe")
w("that falls short runs up to twice more and the best rate counts). The programs")
w("are bisected side by side: in every round each probes its own next k, in an order")
w("that alternates between rounds. quivel-studio runs with its panel and chart on.")
w("For the last row key 3 turns the springs view on at the first frame, beside the")
w("surface.")
w("")
w("| program | views | real-time range | probes (k: ticks per second) |")
w("|---|---|---|---|")
for p in programs:
    r = rng("surface", p)
    if r is not None:
        w(f"| {LABEL[p]} | surface | NZ = NXY = {r} | {probes('surface', p)} |")
rsp = rng("springs", "quivel")
if rsp is not None:
    w(f"| quivel | surface and springs | NZ = NXY = {rsp} | {probes('springs', 'quivel')} |")
w("")
panel100 = studio_ms("BM_StudioFrame/100/1") - studio_ms("BM_StudioFrame/100/0")


def largest_rise(tag, names):
    """The most a probe's rate rose from one probed k to the next larger one."""
    rise = 0.0
    for name in names:
        rows = sorted((int(k), float(r)) for k, r in (line.split() for line in
                      text(f"range_{tag}_{name}.log").splitlines() if line.strip()))
        rise = max([rise] + [b[1] - a[1] for a, b in zip(rows, rows[1:])])
    return rise


if rq and rs:
    share = 100 * panel100 / 51
    cpu_q = median_of(first_seconds.get("quivel", []), 2)
    cpu_s = median_of(first_seconds.get("studio", []), 2)
    w(f"quivel-studio's range differs from quivel's by {100.0 * (rs - rq) / rq:+.1f} %. Both draw the")
    w("same ball with the same renderer and the same kept heap; the studio does more per")
    w(f"tick. Its panel and chart add {panel100:+.2f} ms to a frame at k = 100 (below), {share:.0f} % of a")
    w("tick, which near the edge, where a frame's cost grows as k squared, is worth about")
    w(f"{share / 2:.0f} % of k; and its figures are summed over every spring each tick on a")
    w("thread that lives as long as the studio (studio/figures_sampler.h): at")
    w(f"k = {edge} the studio used {cpu_s:.0f} % of a core against quivel's {cpu_q:.0f} % (the runs of")
    w("the first seconds, below), cores that the renderer's threads share on a loaded")
    w("machine. Before, the studio started a thread for its figures every tick, which the")
    w("scheduler put on the frame thread's core and which preempted the frame (`perf")
    w("sched timehist` showed it 58 times in 3 s): that, not the panel, was the studio's gap.")
    w("Single probes near the edge also scatter: in this run a rate rose")
    w(f"by up to {largest_rise('surface', programs):.2f} ticks per second from one probed k to a larger one, which only")
    w("the machine's other work can do, so a difference of a few percent in range is")
    w("within a run's scatter; \"The work of a tick\" below compares the two programs'")
    w("ticks directly.")
if rq and rb:
    w(f"quivel's range is {rq / rb:.2f} x that of quivel before ({rb}, revision {baseline_rev}), in the same run.")
w("")
if first_seconds and edge:
    w(f"**The first seconds at k = {edge}**, near the edge: the mean tick interval over")
    w("each second after the first frame (51 ms is the pace; median of the runs, second")
    w("by second):")
    w("")
    w("| program | " + " | ".join(f"second {i + 1}" for i in range(6)) + " |")
    w("|---|" + "---|" * 6)
    for p in programs:
        rows = first_seconds.get(p, [])
        cells = []
        for i in range(6):
            vals = [float(r[5].split(",")[i]) for r in rows
                    if len(r) > 5 and r[5] != "-" and len(r[5].split(",")) > i]
            cells.append(f"{statistics.median(vals):.1f} ms" if vals else "-")
        w(f"| {LABEL[p]} | " + " | ".join(cells) + " |")
    w("")
step_edge = step_per_spring(316) * int(core["BM_SphereStep/316"][0]["springs"])
w(f"Where a tick's 51 ms go near the edge, at k = 316 with the surface: the step takes")
w(f"{step_edge * 1e3:.1f} ms and the surface {surface316 * 1e3:.1f} ms (the renderer alone,")
w(f"from flat arrays: {floor_surface316 * 1e3:.1f} ms), before the sky box, the clears and the swap.")
w("")

# --- start-up ---------------------------------------------------------------
w("## Start-up")
w("")
w("First frame: from starting the process until its first buffer swap, measured from")
w("outside by the swap probe, a library preloaded into the unchanged program")
w("(bench/swap_probe.c) that passes every `SDL_GL_SwapBuffers` on and appends its time")
w("to a file named by `QUIVEL_SWAP_PROBE_LOG`. Memory: the resident set half a second")
w("after the first frame, and its peak so far (VmRSS and VmHWM). Median of "
  f"{len(startup.get(('quivel', 'default'), []))} runs each, the programs taking turns.")
w("")
w("| program | k | first frame | resident | peak |")
w("|---|---|---|---|---|")
for k in ("default", "316"):
    for p in programs:
        rows = startup.get((p, k), [])
        if not rows:
            continue
        label = "10 (shipped)" if k == "default" else k
        w(f"| {LABEL[p]} | {label} | {median_of(rows, 0):.0f} ms | "
          f"{median_of(rows, 3, 1 / 1024):.0f} MiB | {median_of(rows, 4, 1 / 1024):.0f} MiB |")
w("")
stars = best(draw, "BM_StarFieldBuild/real_time")
w(f"Of quivel's first frame, the star field takes {stars * 1e3:.0f} ms (`BM_StarFieldBuild`:")
w("100000 positions, six textures, six renders of 100000 points in their own")
w(f"`glBegin`/`glEnd`), and the lattice {best(core, 'BM_SphereBuild/316') * 1e3:.0f} ms at k = 316.")
if "studio" in programs:
    ratio = first[("studio", "316")] / first[("quivel", "316")]
    w(f"quivel-studio's first frame at k = 316 takes {ratio:.2f} x quivel's: before it opens")
    w("its window it reads and checks the configuration and builds the ball, as quivel")
    w("builds its own; the verdict, whose analysis builds the lattice once more, iterates")
    w("for its stiffest mode and runs the scripted push, is formed meanwhile on a thread")
    w("of its own, and the first frame does not wait for it.")
w("")

# --- ticks ------------------------------------------------------------------
w("## Ticks per second and CPU use at the defaults")
w("")
w("A tick runs when more than 50 ms have passed since the previous one began, so at")
w("most 1000 / 51 = 19.6 ticks run per second. At the shipped quivel.cfg (NZ = NXY = 10,")
w("the surface view), median of the runs, CPU use in percent of one core (all the")
w("program's threads, the renderer's included):")
w("")
w("| program | ticks per second | CPU use |")
w("|---|---|---|")
for p in programs + [p for p in ("studio_before",) if p in idle]:
    rows = idle.get(p, [])
    w(f"| {LABEL[p]} | {median_of(rows, 1):.2f} | {median_of(rows, 2):.0f} % |")
w("")
q_idle = median_of(idle.get("quivel", []), 2)
q_edge = median_of(first_seconds.get("quivel", []), 2)
w("quivel polls its events and the clock without sleeping between ticks, by design,")
w("so its loop keeps a core busy even at the shipped size, and with llvmpipe's")
w(f"threads it uses more than one: {q_idle:.0f} % of one core here, {q_edge:.0f} % at k = {edge} in")
w("the runs of the first seconds above. Its step and its frame run on its one thread.")
w("The studio sleeps until shortly before the next tick is due.")
w("")
if paused:
    paused_programs = [p for p in ("studio", "studio_before") if (p, "default") in paused]
    w("**A paused studio**, left alone: P at the first frame, then, from a few seconds")
    w("on (once the start-up verdict, formed on a thread of its own, is done), the")
    w("frames it drew (swaps, counted by the swap probe) and its CPU use over the next")
    w(f"{machine.get('window', '10')} s, in percent of one core; median of the runs:")
    w("")
    w("| program | k | frames drawn | CPU use |")
    w("|---|---|---|---|")
    for k in ("default", "100"):
        for p in paused_programs:
            rows = paused.get((p, k), [])
            if rows:
                label = "10 (shipped)" if k == "default" else k
                w(f"| {LABEL[p]} | {label} | {median_of(rows, 7):.0f} | {median_of(rows, 2):.1f} % |")
    w("")
    w("Paused with the camera still and nothing in the panel changing, the studio draws")
    w("no frame and the window keeps its picture (`LoopHooks::frameWanted`,")
    w("studio/frame_gate.h): a key, the mouse, a step, a reload taken, the verdict, the")
    w("map's cells or the window's exposure draw at once, the panel's timings alone at")
    w("most twice a second. Between ticks that drew nothing it sleeps the whole wait.")
    w("What is left is the loop's wake-up every 51 ms, its tick of the camera, and the")
    w("look at CONFIG every 200 ms (one stat of it).")
    w("")

# --- the studio's instruments -----------------------------------------------
w("## The studio's panel and chart")
w("")
w("`quivel_studio_bench`, in the program's own window, best of the repetitions:")
w("`BM_StudioFrame/<k>/0` is a frame of the lit ball (clear, camera, surface,")
w("`glFinish`), `BM_StudioFrame/<k>/1` the same frame with the panel and the chart")
w("over it, and `BM_StudioInstruments/<k>/-1` the panel and chart alone with a")
w("`glFinish` of their own. What the instruments add to a frame is the difference of")
w("the first two.")
w("")
w("| case | NZ = NXY = 10 | 100 |")
w("|---|---|---|")
rows = (("the lit ball's frame alone", "BM_StudioFrame/{k}/0"),
        ("the same frame with panel and chart", "BM_StudioFrame/{k}/1"),
        ("panel and chart alone, with a glFinish of their own", "BM_StudioInstruments/{k}/-1"))
for label, name in rows:
    w(f"| {label} | {studio_ms(name.format(k=10)):.2f} ms | {studio_ms(name.format(k=100)):.2f} ms |")
added = [studio_ms(f"BM_StudioFrame/{k}/1") - studio_ms(f"BM_StudioFrame/{k}/0") for k in (10, 100)]
w(f"| **the panel's cost: what the instruments add to a frame** | **{added[0]:+.2f} ms** | "
  f"**{added[1]:+.2f} ms** |")
w("")

# --- carried over ------------------------------------------------------------
# The section measured by hand (the tools' threads) is kept from the page as
# it stood, word for word.
page = Path(__file__).resolve().parent.parent / "docs" / "performance.md"
kept = page.read_text().split("\n## Threads for the tools", 1) if page.exists() else []
if len(kept) == 2:
    w("")
    w("## Threads for the tools" + kept[1].rstrip("\n"))

print("\n".join(lines))
