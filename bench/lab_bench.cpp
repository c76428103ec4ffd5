// quivel-lab's work on the shipped ball, without printing: the margin (the
// lattice's modes and c_max) and the scripted push with its feel figures, the
// run that quivel-lab promises in well under a second; c_max alone at square
// lattices NZ = NXY = k, whose Lanczos iteration must stay under 0.2 s at
// k = 100 and under 2 s at k = 316, so that a program may analyse on every
// reload; the lattice's whole analysis, which such a program asks for; and
// the check after every tick that quivel-studio's alarm makes, from the
// figures it measures anyway or from the ball alone (a replay), beside the
// step it follows (quivel_bench's BM_SphereStep at the same k).
#include <benchmark/benchmark.h>

#include <memory>

#include "core/scene_state.h"
#include "lab/feel.h"
#include "lab/lattice_modes.h"
#include "lab/push_run.h"
#include "lab/sphere_figures.h"
#include "lab/stability.h"
#include "lab/stability_verdict.h"
#include "lab/tick_fault.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"

namespace {

void BM_LabShippedBall(benchmark::State& state) {
  for (auto _ : state) {
    SceneState scene;
    scene.replaceSphere(makeSphere(SphereConfig{10, 10}).ball);
    const LatticeModes modes(*scene.sphere());
    const Spring& s = scene.sphere()->spring(0);
    const StabilityMargin margin =
        stabilityMargin(modes.largestModeValue(), modes.pointMass(), s.ks, s.kd, 0.95, 0.5);
    const PushRun run = runPush(scene, modes, PushScript());
    const FeelMetrics feel = measureFeel(run, margin.mass, margin.ks, margin.kd, margin.drag);
    benchmark::DoNotOptimize(feel.periodTicks);
  }
}
BENCHMARK(BM_LabShippedBall)->Unit(benchmark::kMillisecond);

void BM_LabLargestModeValue(benchmark::State& state) {
  const int k = int(state.range(0));
  auto sphere = makeSphere(SphereConfig{k, k}).ball;
  const LatticeModes modes(*sphere);
  for (auto _ : state) {
    benchmark::DoNotOptimize(modes.largestModeValue());
  }
  state.counters["springs"] = sphere->springCount;
}
BENCHMARK(BM_LabLargestModeValue)
    ->Arg(10)
    ->Arg(20)
    ->Arg(40)
    ->Arg(100)
    ->Arg(316)
    ->Unit(benchmark::kMillisecond);

// Long and thin lattices, NZ x NXY, and the million masses of 707 x 707:
// the analysis's bound is 5 s of one core for up to a million masses.
void BM_LabLargestModeOfShape(benchmark::State& state) {
  auto sphere = makeSphere(SphereConfig{int(state.range(0)), int(state.range(1))}).ball;
  const LatticeModes modes(*sphere);
  for (auto _ : state) {
    benchmark::DoNotOptimize(modes.largestModeValue());
  }
  state.counters["masses"] = sphere->massCount;
}
BENCHMARK(BM_LabLargestModeOfShape)
    ->Args({20, 10000})
    ->Args({1, 200000})
    ->Args({707, 707})
    ->Unit(benchmark::kMillisecond);

// The lattice built, its c_max found and every setting judged: a reload's
// analysis before its push.
void BM_LabAnalyseConfig(benchmark::State& state) {
  SphereConfig config;
  config.nz = config.nxy = int(state.range(0));
  for (auto _ : state) {
    const SphereBuild build = makeSphere(config);
    const LatticeModes modes(*build.ball);
    benchmark::DoNotOptimize(analyseLattice(config, *build.ball, modes).margin.cMax);
  }
}
BENCHMARK(BM_LabAnalyseConfig)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// A square ball at NZ = NXY = k after a few steps at rest: no spring is
// over-stretched and every position is finite, so each check reads the
// whole ball, its longest case. (Pushed, a large ball soon tears, and the
// scan stops at its first over-stretched spring.)
std::unique_ptr<SoftSphere> steppedBall(int k) {
  auto sphere = makeSphere(SphereConfig{k, k}).ball;
  for (int t = 0; t < 3; ++t) {
    sphere->step();
  }
  return sphere;
}

// The figures the studio measures off the frame's thread after every tick,
// which hold the alarm's test.
void BM_LabSphereFigures(benchmark::State& state) {
  const auto sphere = steppedBall(int(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(measureFigures(*sphere).fault);
  }
  state.counters["springs"] = sphere->springCount;
}
BENCHMARK(BM_LabSphereFigures)->Arg(10)->Arg(100)->Arg(316)->Unit(benchmark::kMicrosecond);

// The alarm's test alone, as the replay asks it: positions and over-stretch flags.
void BM_LabTickFault(benchmark::State& state) {
  const auto sphere = steppedBall(int(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(tickFault(*sphere));
  }
  state.counters["springs"] = sphere->springCount;
}
BENCHMARK(BM_LabTickFault)->Arg(10)->Arg(100)->Arg(316)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
