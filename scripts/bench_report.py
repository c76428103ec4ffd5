#!/usr/bin/env python3
"""Writes docs/performance.md (to stdout) from the files scripts/bench.sh
leaves in its output folder: core.json and draw.json (Google Benchmark),
ttff.txt, tps.txt, range_*.txt/.log and machine.txt.

Every figure is the best of the repetitions (the least disturbed run on a
shared machine); ratios are formed from figures of the same run."""
import json
import statistics
import sys
from pathlib import Path

out = Path(sys.argv[1])
UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def runs(path):
    data = json.loads(path.read_text())
    by_name = {}
    for b in data["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration":
            continue
        name = b.get("run_name", b["name"])
        by_name.setdefault(name, []).append(b)
    return data.get("context", {}), by_name


def seconds(b):
    return b["real_time"] * UNIT[b["time_unit"]]


def best(by_name, name, key=seconds):
    return min(key(b) for b in by_name[name])


core_context, core = runs(out / "core.json")
draw_context, draw = runs(out / "draw.json")
machine = dict(
    line.split("=", 1) for line in (out / "machine.txt").read_text().splitlines() if "=" in line
)

sizes = [10, 32, 100, 316]
bandwidth = max(b["bytes_per_second"] for b in core["BM_BandwidthUpdate"])
copy_bandwidth = max(b["bytes_per_second"] for b in core["BM_BandwidthCopy"])
read_bandwidth = max(b["bytes_per_second"] for b in core["BM_BandwidthRead"])

lines = []
w = lines.append

w("# Performance")
w("")
w("Measured by `scripts/bench.sh`, which wrote this file in one run. Every figure is")
w("the best of the benchmark's repetitions, and every ratio compares figures taken")
w("side by side in the same run (the repetitions are interleaved), because the")
w("machine is shared and its speed drifts.")
w("")
w("## The machine")
w("")
w("| | |")
w("|---|---|")
w(f"| processor | {machine.get('cpu', '?')} |")
w(f"| cores | {machine.get('cores', '?')} (the step and the frame use one) |")
w(f"| memory | {machine.get('memory', '?')} |")
w(f"| system | {machine.get('os', '?')}, Linux {machine.get('kernel', '?')} |")
w(f"| compiler | {machine.get('compiler', '?')}, Release (-O3) |")
w(f"| OpenGL | {draw_context.get('gl_renderer', '?')}, {draw_context.get('gl_version', '?')}, under Xvfb |")
w(f"| load average when the run ended | {machine.get('load', '?')} |")
w(f"| date | {machine.get('date', '?')} |")
w("")

# --- the step ---------------------------------------------------------------
w("## The step")
w("")
w("`BM_SphereStep/<k>` is `SoftSphere::step` on a lattice of NZ = NXY = k with a")
w("keypad push every tick; `BM_SphereStepReference/<k>` is the plain step")
w("(`SoftSphere::stepPlain`: `applyForce` of every spring, the push,")
w("`integrate` of every mass, then the box), which gives the same bits")
w("(tests/identity/step_identity_test.cpp). Times are per spring and step; there are")
w("about four springs per mass.")
w("")
w("| k | springs | reference | step | speed-up | bandwidth floor | step / floor |")
w("|---|---|---|---|---|---|---|")
floor316 = None
for k in sizes:
    fast = core[f"BM_SphereStep/{k}"]
    ref = core[f"BM_SphereStepReference/{k}"]
    springs = int(fast[0]["springs"])
    t_fast = min(b["per_spring"] for b in fast)
    t_ref = min(b["per_spring"] for b in ref)
    floor = fast[0]["floor_bytes"] / bandwidth / springs
    if k == 316:
        floor316 = (fast[0], floor, t_fast)
    note = "" if k == 316 else " (in cache)"
    w(
        f"| {k} | {springs} | {t_ref * 1e9:.1f} ns | {t_fast * 1e9:.1f} ns | "
        f"{t_ref / t_fast:.2f} x | {floor * 1e9:.1f} ns{note} | {t_fast / floor:.2f} |"
    )
w("")
if floor316:
    b, floor, t_fast = floor316
    springs, masses = int(b["springs"]), int(b["masses"])
    sb, mb = int(b["spring_bytes"]), int(b["mass_bytes"])
    total = b["floor_bytes"]
    w("**The bandwidth floor.** At k = 316 the lattice holds")
    w(f"{springs} springs of {sb} bytes and {masses} masses of {mb} bytes,")
    w(f"{(springs * sb + masses * mb) / 1e6:.1f} MB in all, about twice the last-level cache,")
    w("so a step finds nothing of the previous step in cache. It must read every")
    w("spring and write it back (force, relative velocity and the over-stretch flag")
    w("change), read every mass and write its force back while the springs act, and")
    w("read and write every mass again when the masses integrate:")
    w("")
    w(f"    bytes = 2 x {springs} x {sb} + 4 x {masses} x {mb} = {total / 1e6:.1f} MB")
    w("")
    w("The step's access is a read of a cache line followed by a write-back of the")
    w("same line, so the bandwidth that bounds it is that of the in-place update")
    w("(`BM_BandwidthUpdate`, a[i] = a[i] x s + c over 256 MiB, counting the read and")
    w(f"the write-back): {bandwidth / 1e9:.1f} GB/s on one core (copy:")
    w(f"{copy_bandwidth / 1e9:.1f} GB/s, read alone: {read_bandwidth / 1e9:.1f} GB/s).")
    w("")
    w(f"    floor = {total / 1e6:.1f} MB / {bandwidth / 1e9:.1f} GB/s = "
      f"{total / bandwidth * 1e3:.2f} ms per step = {floor * 1e9:.2f} ns per spring")
    w("")
    w(f"The step takes {t_fast * 1e9:.2f} ns per spring there: {t_fast / floor:.2f} x the floor.")
    w("For k up to 100 the lattice fits in cache and the floor is shown only for")
    w("comparison: there the step is bound by its arithmetic, not by memory.")
    w("")
w("How the step gets there, keeping every result bit for bit (sim/soft_sphere_avx2.cpp):")
w("")
w("- A single operation on two floats done in double and stored as a float gives")
w("  the same float as the operation done in float (a double has more than twice a")
w("  float's precision), so differences, quotients and products of two floats are")
w("  formed in float; the length, the extension and the magnitude, which have")
w("  several terms, stay in double in the same order.")
w("- Eight springs are formed at once with AVX2 (the masses they read do not")
w("  change while the springs act), then their forces are added to the masses one")
w("  spring after the other in slot order, which gives the same sums. A batch with")
w("  an over-stretched spring keeps the springs before it and runs the rest in")
w("  order through `Spring::applyForce`, so the velocity cut reaches every later")
w("  spring and `rand` is drawn in the same order; later batches read the")
w("  velocities afresh.")
w("- The masses integrate with one 4-lane operation per vector field and the box")
w("  is fitted in the same pass (min and max take a coordinate exactly when the")
w("  box's comparisons do); the push on the few masses it reaches is a loop of")
w("  its own before it.")
w("- Where the processor has no AVX2 the step is the plain step itself")
w("  (`SoftSphere::stepPlain`, the reference column), and the sphere's tests run")
w("  a second time with the kernels compiled out.")
w("")
build_rows = [(k, best(core, f"BM_SphereBuild/{k}")) for k in sizes]
w("Building the lattice (`BM_SphereBuild/<k>`): " + ", ".join(
    f"k = {k}: {t * 1e3:.2f} ms" for k, t in build_rows) + ".")
w("")

# --- frames -----------------------------------------------------------------
w("## Frames")
w("")
w("`BM_SphereDraw/<view>/<k>` draws one view alone in the program's own window")
w("and OpenGL state, from the scene's starting camera, with `glFinish` inside the")
w("timing. `BM_SphereDrawFloor/<view>/<k>` sends the same OpenGL calls (the same")
w("primitives, colours, normals, widths and order) from flat arrays prepared")
w("beforehand: the renderer's own cost. The surface view recomputes every normal")
w("in the pass that sends it, eight triangles at a time, and no view allocates")
w("(the benchmark counts every `operator new` during the timed draws, after one")
w("untimed frame in which the renderer builds its shaders for the view; the count")
w("would include the renderer's own). The two lights are")
w("positional with the scene's colours, as the per-vertex lighting is most of the")
w("surface view's cost. Every frame starts in the line")
w("state of start-up (smoothing off, width 1): the springs view turns smoothing on")
w("and it stays on, after which the forces and velocities views cost about as")
w("much as the springs view.")
w("")
w("| view | k | draw | floor | draw / floor | allocations per frame |")
w("|---|---|---|---|---|---|")
views = ["surface", "springs", "forces", "velocities", "box"]
worst = 0.0
for view in views:
    for k in sizes:
        name = f"BM_SphereDraw/{view}/{k}/real_time"
        d = best(draw, name)
        f = best(draw, f"BM_SphereDrawFloor/{view}/{k}/real_time")
        allocs = max(b.get("allocations_per_frame", 0) for b in draw[name])
        worst = max(worst, d / f)
        w(f"| {view} | {k} | {d * 1e3:.2f} ms | {f * 1e3:.2f} ms | {d / f:.2f} | {allocs:g} |")
w("")
w(f"The largest ratio is {worst:.2f}. At the larger k nearly all of a line view's")
w("time is the software renderer's: antialiased lines (the springs view) cost it")
w("most.")
w("")

# --- start-up ---------------------------------------------------------------
ttff = [float(x) for x in (out / "ttff.txt").read_text().split() if x != "nan"]
stars = best(draw, "BM_StarFieldBuild/real_time")
w("## Start-up")
w("")
w("Time to first frame: from starting the process until its first buffer swap, at")
w("the shipped quivel.cfg, measured from outside by the swap probe: a library")
w("preloaded into the unchanged program (bench/swap_probe.c) that passes every")
w("`SDL_GL_SwapBuffers` on and appends its time to a file named by")
w("`QUIVEL_SWAP_PROBE_LOG`. The star field's 600000 points are drawn one")
w("`glBegin`/`glEnd` pair each, in the same `rand` order, at every start.")
w("")
w("| | |")
w("|---|---|")
if ttff:
    w(f"| time to first frame, median of {len(ttff)} runs | {statistics.median(ttff):.0f} ms |")
    w(f"| fastest, slowest | {min(ttff):.0f} ms, {max(ttff):.0f} ms |")
w(f"| star field build (`BM_StarFieldBuild`: 100000 positions, six textures, six renders of 100000 points in their own `glBegin`/`glEnd`) | {stars * 1e3:.0f} ms |")
w("")

# --- ticks ------------------------------------------------------------------
tps = (out / "tps.txt").read_text().split()
w("## Ticks per second")
w("")
w("A tick runs when more than 50 ms have passed since the previous one began, so")
w("at most 1000 / 51 = 19.6 ticks run per second. At the defaults (NZ = NXY = 10,")
w("the surface view) the program ran")
w("")
w(f"    {tps[0] if tps else '?'} ticks per second")
w("")
w("over the measured window (one buffer swap per tick).")
w("")

# --- range ------------------------------------------------------------------
w("## Real-time range")
w("")
w("The largest NZ = NXY at which the program keeps at least 19 ticks per second,")
w("found by bisection over k, each probe a fresh run with a temporary quivel.cfg,")
w("its rate measured over a few seconds that start a second after the first frame")
w("(a probe that falls short runs up to twice more and the best rate counts). For")
w("the second figure key 3 turns the springs view on at the first frame, beside")
w("the surface. Near the edge a tick's work is close to the 51 ms it may take, so")
w("other work on the machine moves the figure by some tens of k from run to run.")
w("")
w("| views | real-time range | probes (k: ticks per second) |")
w("|---|---|---|")
for label, name in [("surface", "surface"), ("surface and springs", "springs")]:
    k = (out / f"range_{name}.txt").read_text().strip()
    probes = [l.split() for l in (out / f"range_{name}.log").read_text().splitlines() if l.strip()]
    probes.sort(key=lambda p: int(p[0]))
    w(f"| {label} | NZ = NXY = {k} | " + ", ".join(f"{p[0]}: {p[1]}" for p in probes) + " |")
w("")

surface100 = best(draw, "BM_SphereDrawFloor/surface/100/real_time")
springs100 = best(draw, "BM_SphereDrawFloor/springs/100/real_time")
step100 = min(b["per_spring"] * b["springs"] for b in core["BM_SphereStep/100"])
w("Where a tick's 51 ms go near the edge, at k = 100 with both views: the step")
w(f"takes {step100 * 1e3:.2f} ms, and the renderer alone, sending the views' calls from")
w(f"flat arrays, takes {surface100 * 1e3:.1f} ms for the surface and {springs100 * 1e3:.1f} ms for the")
w(f"springs: {(surface100 + springs100) * 1e3:.1f} ms before the sky box, the clears and the swap.")
w("The antialiased lines of the springs view are most of it; the step and the")
w("drawing code around the calls are a few percent.")
w("")

print("\n".join(lines))
