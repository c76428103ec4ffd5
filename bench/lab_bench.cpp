// quivel-lab's work on the shipped ball, without printing: the margin (the
// lattice's modes and c_max) and the scripted push with its feel figures, the
// run that quivel-lab promises in well under a second; c_max alone at square
// lattices NZ = NXY = k, whose Lanczos iteration must stay under 0.2 s at
// k = 100 and under 2 s at k = 316, so that a program may analyse on every
// reload; and analyseConfig, the whole verdict such a program asks for.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/scene_state.h"
#include "lab/feel.h"
#include "lab/lattice_modes.h"
#include "lab/push_run.h"
#include "lab/stability.h"
#include "lab/stability_verdict.h"
#include "sim/soft_sphere.h"

namespace {

void BM_LabShippedBall(benchmark::State& state) {
  for (auto _ : state) {
    SceneState scene;
    scene.replaceSphere(buildSphereQuietly(SphereConfig{10, 10}));
    const LatticeModes modes(*scene.sphere);
    const Spring& s = scene.sphere->springs[0];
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
  auto sphere = buildSphereQuietly(SphereConfig{k, k});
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
  auto sphere = buildSphereQuietly(SphereConfig{int(state.range(0)), int(state.range(1))});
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

void BM_LabAnalyseConfig(benchmark::State& state) {
  SphereConfig config;
  config.nz = config.nxy = int(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(analyseConfig(config).margin.cMax);
  }
}
BENCHMARK(BM_LabAnalyseConfig)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
