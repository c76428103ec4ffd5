// quivel-lab --map's cells per second: the same 16 x 15 map of the shipped
// ball over KS and KD (both bounds and the stable band between them, 2020
// ticks a cell) on 1 thread, on 2 and on every core this process may use,
// and the 50 x 50 map on every core. "efficiency" is the rate over N times
// the one-thread rate measured first in the same run: the goal is at least
// 0.8 on 2 and on 15 cores, and the 50 x 50 map under 10 s on 15.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "lab/map_axis.h"
#include "lab/map_grid.h"
#include "lab/map_lattice.h"
#include "lab/map_run.h"

namespace {

MapGrid shippedMap(int ksCells, int kdCells) {
  MapGrid grid;  // the built-in defaults are the shipped quivel.cfg's values
  MapAxis ks, kd;
  // Axes of fixed forms that parse: the benchmark's own, not under test.
  static_cast<void>(parseMapAxis("KS=0.05:0.4:" + std::to_string(ksCells), ks));
  static_cast<void>(parseMapAxis("KD=0.05:0.5:" + std::to_string(kdCells), kd));
  grid.axes = {ks, kd};
  return grid;
}

double oneThreadRate = 0.0;  // cells per second on one thread, from the first run

// Runs the whole map per iteration, timed by the wall clock; returns the
// cells per second.
double runMap(benchmark::State& state, const MapGrid& grid, int jobs) {
  MapLattices lattices;
  if (const Result<const MapLattice*> lattice = lattices.of(grid.base); !lattice) {
    state.SkipWithError(lattice.reason().c_str());
    return 0.0;
  }
  std::vector<int> cells;
  for (int i = 0; i < grid.cellCount(); ++i) {
    cells.push_back(i);
  }
  MapRunSettings settings;
  settings.jobs = jobs;
  int threads = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const MapRunResult result = runMapCells(grid, lattices, cells, settings);
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    seconds += s;
    threads = result.threads;
    benchmark::DoNotOptimize(result.cells.data());
  }
  const double rate = grid.cellCount() * double(state.iterations()) / seconds;
  state.counters["cells_per_second"] = rate;
  state.counters["threads"] = threads;
  if (threads == 1) {
    oneThreadRate = rate;
  } else if (oneThreadRate > 0.0) {
    state.counters["efficiency"] = rate / (threads * oneThreadRate);
  }
  return rate;
}

void BM_MapCells(benchmark::State& state) {
  runMap(state, shippedMap(16, 15), int(state.range(0)));
}
BENCHMARK(BM_MapCells)
    ->Arg(1)
    ->Arg(2)
    ->Arg(availableCores())
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_Map50x50(benchmark::State& state) {
  runMap(state, shippedMap(50, 50), availableCores());
}
BENCHMARK(BM_Map50x50)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
