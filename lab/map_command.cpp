#include "lab/map_command.h"

#include <csignal>
#include <cstdio>
#include <string>

#include "lab/map_lattice.h"
#include "lab/map_plot.h"
#include "lab/map_report.h"
#include "lab/map_run.h"
#include "lab/map_table.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitUnusable = 1;

// Set by SIGINT or SIGTERM; the workers see it before their next tick.
std::atomic<bool> gStop{false};
volatile std::sig_atomic_t gSignal = 0;

extern "C" void onStopSignal(int signal) {
  gSignal = signal;
  gStop.store(true);
}

// SIGINT and SIGTERM stop the map for as long as this lives; a second one
// ends the process as if nothing handled it.
class StopSignals {
 public:
  StopSignals() {
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags =
        static_cast<int>(SA_RESETHAND);  // a bit of the int field, though glibc spells it unsigned
    sigaction(SIGINT, &action, &savedInt_);
    sigaction(SIGTERM, &action, &savedTerm_);
  }
  ~StopSignals() {
    sigaction(SIGINT, &savedInt_, nullptr);
    sigaction(SIGTERM, &savedTerm_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction savedInt_ = {}, savedTerm_ = {};
};

int fail(const std::string& line) {
  std::fprintf(stderr, "quivel-lab: %s\n", line.c_str());
  return kExitUnusable;
}

void printProgress(const MapProgress& p) {
  std::fprintf(stderr, "map: %d of %d cells, %.1f cells/s, %.0f s left\n", p.done, p.total,
               p.cellsPerSecond(), p.secondsLeft());
}

// The CSV, the summary or the JSON on stdout, and the plot: the same for one
// run, a resumed one and merged shards.
int writeOutputs(const LabOptions& options, const MapTable& table, const MapLattice& lattice) {
  std::string error;
  if (!options.csvPath.empty() && !writeMapCsv(options.csvPath, table, error)) {
    return fail(error);
  }
  if (options.json) {
    std::printf("%s\n", mapJson(table, lattice).c_str());
  } else {
    writeMapSummary(stdout, table, lattice);
  }
  std::fflush(stdout);
  if (!options.plotPath.empty()) {
    if (!plotMap(options.plotPath, table, lattice, error)) {
      return fail(error);
    }
    std::fprintf(stderr, "map: drawn into %s, %d cells where the run and the analysis disagree\n",
                 options.plotPath.c_str(), table.disagreements());
  }
  return kExitDone;
}

// The cells a resumed run keeps; false with the reason.
bool resume(const std::string& path, MapTable& table, std::string& error) {
  MapTable kept;
  if (!readMapCsv(path, kept, error)) {
    return false;
  }
  const std::string wanted = mapIdentityLine(table.grid, table.shard);
  const std::string found = mapIdentityLine(kept.grid, kept.shard);
  if (found != wanted) {
    error = path + " holds another map:\n  " + found + "\nnot the one asked for:\n  " + wanted;
    return false;
  }
  table.cells = kept.cells;
  return true;
}

// The run's threads and speed on stderr.
void reportRun(const MapRunResult& result) {
  if (result.threadsStarted < result.threadsWanted) {
    std::fprintf(stderr, "map: %d of %d threads could be started%s\n", result.threadsStarted,
                 result.threadsWanted,
                 result.threadsStarted == 0 ? ": the calling thread computed every cell" : "");
  }
  const MapProgress& p = result.last;
  std::fprintf(stderr, "map: %d cells in %.2f s, %.1f cells/s; threads: %d\n", p.done, p.seconds,
               p.cellsPerSecond(), result.threads);
}

// A stopped run's finished cells into its CSV, to be resumed; the exit
// status of the signal that stopped it.
int keepStoppedCells(const LabOptions& options, const MapTable& table) {
  const std::string keep = options.csvPath.empty() ? options.map.resumePath : options.csvPath;
  std::string error;
  if (keep.empty()) {
    std::fprintf(stderr, "map: stopped with %d of %d cells; without --csv none were kept\n",
                 table.cellsDone(), table.cellsHeld());
  } else if (!writeMapCsv(keep, table, error)) {
    return fail(error);
  } else {
    std::fprintf(stderr, "map: stopped with %d of %d cells in %s: add --resume %s to go on\n",
                 table.cellsDone(), table.cellsHeld(), keep.c_str(), keep.c_str());
  }
  return 128 + (gSignal != 0 ? int(gSignal) : SIGINT);
}

}  // namespace

int runMapCommand(const LabOptions& options, const SphereConfig& config) {
  const MapOptions& m = options.map;
  MapTable table;
  MapGrid grid;
  grid.base = config;
  grid.script.pushTicks = options.pushTicks;
  grid.script.freeTicks = options.freeTicks;
  grid.axes = m.axes;
  table.reset(grid, m.shard);
  std::string error;
  MapLattice lattice;
  if (!buildMapLattice(config, lattice, error)) {
    return fail(options.configPath + ": " + error);
  }
  if (!m.resumePath.empty() && !resume(m.resumePath, table, error)) {
    return fail(error);
  }
  const std::vector<int> todo = table.cellsToDo();
  MapRunSettings settings;
  settings.jobs = m.jobs > 0 ? m.jobs : availableCores();
  settings.progressSeconds = 1.5;
  settings.progress = printProgress;
  settings.cancel = &gStop;
  std::fprintf(stderr, "map: %zu of %d cells to compute; threads: up to %d\n", todo.size(),
               table.cellsHeld(), settings.jobs);

  MapRunResult result;
  {
    const StopSignals signals;
    result = runMapCells(grid, lattice, todo, settings);
  }
  if (!result.error.empty()) {
    return fail(result.error);
  }
  for (const MapCell& cell : result.cells) {
    if (cell.done()) {
      table.cells[std::size_t(cell.index)] = cell;  // done: not -1
    }
  }
  reportRun(result);
  if (result.cancelled) {
    return keepStoppedCells(options, table);
  }
  LabOptions out = options;
  if (out.csvPath.empty()) {
    out.csvPath = m.resumePath;
  }
  return writeOutputs(out, table, lattice);
}

int runMergeCommand(const LabOptions& options) {
  std::vector<MapTable> shards;
  std::string error;
  for (const std::string& path : options.map.mergePaths) {
    shards.emplace_back();
    if (!readMapCsv(path, shards.back(), error)) {
      return fail(error);
    }
  }
  MapTable whole;
  if (!mergeMapTables(shards, options.map.mergePaths, whole, error)) {
    return fail(error);
  }
  MapLattice lattice;
  if (!buildMapLattice(whole.grid.base, lattice, error)) {
    return fail(error);
  }
  return writeOutputs(options, whole, lattice);
}
