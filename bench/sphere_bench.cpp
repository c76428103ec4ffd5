// The soft sphere's build and step at square lattices NZ = NXY = k. Each
// benchmark reports the time per call and, as the counter "per_spring", the
// time per spring: springs dominate both (four per mass), so that counter
// stays flat while the work scales linearly.
#include <benchmark/benchmark.h>

#include <memory>

#include "sim/soft_sphere.h"
#include "sim/sphere_push.h"

namespace {

// The scene's centre and the shipped configuration's values.
std::unique_ptr<SoftSphere> squareSphere(int k) {
  return makeSphere(SphereConfig{k, k});
}

void setSpringCounter(benchmark::State& state, int springCount) {
  state.counters["springs"] = springCount;
  state.counters["per_spring"] =
      benchmark::Counter(double(springCount), benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}

void BM_SphereBuild(benchmark::State& state) {
  const int k = int(state.range(0));
  int springCount = 0;
  for (auto _ : state) {
    auto sphere = squareSphere(k);
    springCount = sphere->springCount;
    benchmark::DoNotOptimize(sphere->masses);
    state.PauseTiming();  // releasing the lists is no part of the build
    sphere.reset();
    state.ResumeTiming();
  }
  setSpringCounter(state, springCount);
}

// A keypad key held for 50 ticks, then its opposite: every step pushes, and
// the ball wobbles about its start instead of drifting away.
template <void (*Step)(SoftSphere&)>
void stepBenchmark(benchmark::State& state) {
  auto sphere = squareSphere(int(state.range(0)));
  long tick = 0;
  for (auto _ : state) {
    sphere->move(0.0f, (tick++ / 50) % 2 == 0 ? kPushStep : -kPushStep, 0.0f);
    Step(*sphere);
    benchmark::DoNotOptimize(sphere->boxCorners);
  }
  setSpringCounter(state, sphere->springCount);
  // What a step must move through memory when the lattice is far larger
  // than the cache: every spring read and written back in the spring pass,
  // every mass read and written back in that pass and again in the
  // integrate pass.
  state.counters["spring_bytes"] = double(sizeof(Spring));
  state.counters["mass_bytes"] = double(sizeof(Mass));
  state.counters["masses"] = sphere->massCount;
  state.counters["floor_bytes"] =
      2.0 * sphere->springCount * sizeof(Spring) + 4.0 * sphere->massCount * sizeof(Mass);
}

void step(SoftSphere& sphere) {
  sphere.step();
}

void stepPlain(SoftSphere& sphere) {
  sphere.stepPlain();
}

// The step as the program runs it.
void BM_SphereStep(benchmark::State& state) {
  stepBenchmark<step>(state);
}

// The plain step it must match bit for bit, side by side: what step() runs
// where the processor has no AVX2.
void BM_SphereStepReference(benchmark::State& state) {
  stepBenchmark<stepPlain>(state);
}

BENCHMARK(BM_SphereBuild)->Arg(10)->Arg(32)->Arg(100)->Arg(316)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SphereStep)->Arg(10)->Arg(32)->Arg(100)->Arg(316)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SphereStepReference)
    ->Arg(10)
    ->Arg(32)
    ->Arg(100)
    ->Arg(316)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
