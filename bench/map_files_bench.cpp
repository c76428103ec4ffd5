// The map's CSV reader (--merge, --resume) on files no map wrote: a 1 GB
// sparse file after a good identity and header, and 300 MB of commas on
// one line. The goal is a refusal in under 2 s and under 100 MB for either
// (peak_rss_mb is the process's peak resident size so far); and a real
// 50 x 50 map's CSV for the rate of a good read.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lab/map_axis.h"
#include "lab/map_grid.h"
#include "lab/map_table.h"

namespace {

MapGrid shippedMap(int ksCells, int kdCells) {
  MapGrid grid;
  MapAxis ks, kd;
  // Axes of fixed forms that parse: the benchmark's own, not under test.
  static_cast<void>(parseMapAxis("KS=0.05:0.4:" + std::to_string(ksCells), ks));
  static_cast<void>(parseMapAxis("KD=0.05:0.5:" + std::to_string(kdCells), kd));
  grid.axes = {ks, kd};
  return grid;
}

// A file in /tmp that starts as a map's CSV; removed when the run ends.
class BenchFile {
 public:
  explicit BenchFile(const MapGrid& grid) {
    char name[] = "/tmp/quivel-map-bench-XXXXXX";
    const int fd = mkstemp(name);
    path = name;
    const std::string start =
        "# " + mapIdentityLine(grid, MapShard()) + "\n" + mapCsvHeader(grid) + "\n";
    if (fd < 0 || write(fd, start.data(), start.size()) != ssize_t(start.size())) {
      std::abort();
    }
    close(fd);
  }
  ~BenchFile() { std::remove(path.c_str()); }
  std::string path;
};

void reportPeak(benchmark::State& state) {
  struct rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_RefuseSparseGigabyte(benchmark::State& state) {
  const BenchFile file(shippedMap(16, 15));
  if (truncate(file.path.c_str(), 1L << 30) != 0) {
    state.SkipWithError("cannot make the sparse file");
    return;
  }
  for (auto _ : state) {
    MapTable table;
    benchmark::DoNotOptimize(readMapCsv(file.path, table));
  }
  reportPeak(state);
}
BENCHMARK(BM_RefuseSparseGigabyte)->Unit(benchmark::kMillisecond);

void BM_RefuseLineOfCommas(benchmark::State& state) {
  const BenchFile file(shippedMap(16, 15));
  std::FILE* out = std::fopen(file.path.c_str(), "a");
  const std::string commas(1 << 20, ',');
  for (int k = 0; k < 300 && out; ++k) {
    std::fwrite(commas.data(), 1, commas.size(), out);
  }
  if (!out || std::fclose(out) != 0) {
    state.SkipWithError("cannot write the file of commas");
    return;
  }
  for (auto _ : state) {
    MapTable table;
    benchmark::DoNotOptimize(readMapCsv(file.path, table));
  }
  reportPeak(state);
}
BENCHMARK(BM_RefuseLineOfCommas)->Unit(benchmark::kMillisecond);

void BM_ReadMap50x50(benchmark::State& state) {
  const MapGrid grid = shippedMap(50, 50);
  MapTable table;
  table.reset(grid, MapShard());
  // Figures of a plausible stable cell: the reader's work is the same.
  for (int i = 0; i < grid.cellCount(); ++i) {
    MapCell& c = table.cells[std::size_t(i)];
    c.index = i;
    c.stable = true;
    c.largestModePerTick = 0.716;
    c.settled = true;
    c.settleTick = 98;
    c.swings = 3;
    c.maxStretch = 1.034;
    c.stiffnessRatio = 0.62;
    c.dampingRatio = 0.53;
  }
  const BenchFile file(grid);
  if (Outcome written = writeMapCsv(file.path, table); !written) {
    state.SkipWithError(written.reason().c_str());
    return;
  }
  for (auto _ : state) {
    MapTable read;
    if (Outcome done = readMapCsv(file.path, read); !done) {
      state.SkipWithError(done.reason().c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * grid.cellCount());
  reportPeak(state);
}
BENCHMARK(BM_ReadMap50x50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
