// The soft sphere's build and step at square lattices NZ = NXY = k. Each
// benchmark reports the time per call and, as the counter "per_spring", the
// time per spring: springs dominate both (four per mass), so that counter
// stays flat while the work scales linearly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "ball_push.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "sim/sphere_push.h"
#include "sim/threaded_step.h"

namespace {

// The scene's centre and the shipped configuration's values.
std::unique_ptr<SoftSphere> squareSphere(int k) {
  return makeSphere(SphereConfig{k, k}).ball;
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
    benchmark::DoNotOptimize(sphere->masses().data());
    state.PauseTiming();  // releasing the lists is no part of the build
    sphere.reset();
    state.ResumeTiming();
  }
  setSpringCounter(state, springCount);
}

// The ball's figures after the timed ticks: fail when it is torn or gone.
void reportStep(benchmark::State& state, const SoftSphere& sphere, long tick) {
  // A figure from a torn or non-finite ball times something else: fail.
  const std::string wrong = damage(sphere);
  if (!wrong.empty()) {
    state.SkipWithError(
        ("the ball did not survive " + std::to_string(tick) + " ticks: " + wrong).c_str());
    return;
  }
  state.counters["ticks"] = double(tick);
  setSpringCounter(state, sphere.springCount);
  // What a step must move through memory when the lattice is far larger
  // than the cache: every spring read and written back in the spring pass,
  // every mass read and written back in that pass and again in the
  // integrate pass.
  state.counters["spring_bytes"] = double(sizeof(Spring));
  state.counters["mass_bytes"] = double(sizeof(Mass));
  state.counters["masses"] = sphere.massCount;
  state.counters["floor_bytes"] =
      2.0 * sphere.springCount * sizeof(Spring) + 4.0 * sphere.massCount * sizeof(Mass);
}

template <void (*Step)(SoftSphere&)>
void stepBenchmark(benchmark::State& state) {
  const int k = int(state.range(0));
  auto sphere = squareSphere(k);
  long tick = 0;
  for (auto _ : state) {
    sphere->move(0.0f, pushAt(k, tick++), 0.0f);
    Step(*sphere);
    benchmark::DoNotOptimize(sphere->boxCorners);
  }
  reportStep(state, *sphere, tick);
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

// Square lattices from the shipped size to well past the real-time range.
void squareSizes(benchmark::internal::Benchmark* b) {
  for (int k : {10, 32, 100, 316, 1000}) {
    b->Arg(k);
  }
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_SphereBuild)->Apply(squareSizes);
BENCHMARK(BM_SphereStep)->Apply(squareSizes);
BENCHMARK(BM_SphereStepReference)->Apply(squareSizes);

// The tools' step on 1, 2, 4 and 8 threads (the calling thread among them),
// with the same pushes: its bits are the plain step's, so only the time
// may differ. Run it pinned to as many free cores as it has threads.
void BM_ThreadedStep(benchmark::State& state) {
  const int k = int(state.range(0));
  auto sphere = squareSphere(k);
  WorkerTeam team(int(state.range(1)));
  ThreadedStep stepper(*sphere, team);
  long tick = 0;
  for (auto _ : state) {
    sphere->move(0.0f, pushAt(k, tick++), 0.0f);
    stepper.step();
    benchmark::DoNotOptimize(sphere->boxCorners);
  }
  state.counters["threads"] = stepper.threads();
  reportStep(state, *sphere, tick);
}

BENCHMARK(BM_ThreadedStep)
    ->ArgsProduct({{100, 316, 1000}, {1, 2, 4, 8}})
    ->ArgNames({"k", "threads"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
