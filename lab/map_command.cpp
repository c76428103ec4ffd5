#include "lab/map_command.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <utility>

#include "lab/map_csv_log.h"
#include "lab/map_lattice.h"
#include "lab/map_plot.h"
#include "lab/map_report.h"
#include "lab/map_run.h"
#include "lab/map_table.h"
#include "lab/output_file.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitUnusable = 1;

// Set by SIGHUP, SIGINT or SIGTERM; the workers see it before their next tick.
std::atomic<bool> gStop{false};
volatile std::sig_atomic_t gSignal = 0;

extern "C" void onStopSignal(int signal) {
  gSignal = signal;
  gStop.store(true);
}

// SIGHUP (a closed terminal), SIGINT and SIGTERM (a batch system's time
// limit) stop the map for as long as this lives; a second one ends the
// process as if nothing handled it.
class StopSignals {
 public:
  StopSignals() {
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND);  // glibc spells the int field's bit unsigned
    for (int k = 0; k < kCount; ++k) {
      sigaction(kSignals[k], &action, &saved_[k]);
    }
  }
  ~StopSignals() {
    for (int k = 0; k < kCount; ++k) {
      sigaction(kSignals[k], &saved_[k], nullptr);
    }
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  static constexpr int kCount = 3;
  static constexpr int kSignals[kCount] = {SIGHUP, SIGINT, SIGTERM};
  struct sigaction saved_[kCount] = {};
};

int fail(const std::string& line) {
  std::fprintf(stderr, "quivel-lab: %s\n", line.c_str());
  return kExitUnusable;
}

void printProgress(const MapProgress& p) {
  std::fprintf(stderr, "map: %d of %d cells, %.1f cells/s, %.0f s left\n", p.done, p.total,
               p.cellsPerSecond(), p.secondsLeft());
}

// Where the map's files go, checked before any cell is computed: each
// folder there and writable, no two outputs one file, and no output over a
// file the run reads. Empty when all is well.
std::string outputsProblem(const LabOptions& options) {
  const std::string keep = options.csvPath.empty() ? options.map.resumePath : options.csvPath;
  const std::pair<const char*, std::string> outputs[] = {{"--csv", keep},
                                                         {"--plot", options.plotPath}};
  for (const auto& o : outputs) {
    const std::string problem = o.second.empty() ? "" : outputPathProblem(o.second);
    if (!problem.empty()) {
      return std::string(o.first) + " " + o.second + ": " + problem;
    }
  }
  if (!keep.empty() && !options.plotPath.empty() && sameOutputFile(keep, options.plotPath)) {
    return "the CSV and the plot would both be " + options.plotPath;
  }
  for (const std::string& input : options.map.mergePaths) {
    if (!options.plotPath.empty() && sameOutputFile(input, options.plotPath)) {
      return "--plot " + options.plotPath + " is one of the shards to merge";
    }
  }
  return "";
}

// The CSV, the summary or the JSON on stdout, and the plot: the same for one
// run, a resumed one and merged shards. A run's CSV is finished by its log.
int writeOutputs(const LabOptions& options, const MapTable& table, MapLattices& lattices,
                 MapCsvLog* log) {
  if (log != nullptr || !options.csvPath.empty()) {
    const Outcome csv = log != nullptr ? log->finish(table) : writeMapCsv(options.csvPath, table);
    if (!csv) {
      return fail(csv.reason());
    }
  }
  if (Outcome built = buildGridLattices(table.grid, lattices); !built) {
    return fail(built.reason());
  }
  const std::string text =
      options.json ? mapJson(table, lattices) + "\n"
                   : printedText([&](std::FILE* out) { writeMapSummary(out, table, lattices); });
  if (Outcome written = writeStandardOutput(text); !written) {
    return fail(written.reason());
  }
  if (!options.plotPath.empty()) {
    if (Outcome drawn = plotMap(options.plotPath, table, lattices); !drawn) {
      return fail(drawn.reason());
    }
    std::fprintf(stderr, "map: drawn into %s, %d cells where the run and the analysis disagree\n",
                 options.plotPath.c_str(), table.disagreements());
  }
  return kExitDone;
}

// The cells a resumed run keeps; fails with the reason.
Outcome resume(const std::string& path, MapTable& table) {
  MapTable kept;
  if (Outcome read = readMapCsv(path, kept); !read) {
    return read;
  }
  const std::string wanted = mapIdentityLine(table.grid, table.shard);
  const std::string found = mapIdentityLine(kept.grid, kept.shard);
  if (found != wanted) {
    return Outcome::failed(path + " holds another map:\n  " + found +
                           "\nnot the one asked for:\n  " + wanted);
  }
  table.cells = kept.cells;
  return {};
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
int keepStoppedCells(const std::string& keep, const MapTable& table, MapCsvLog* log) {
  if (log == nullptr) {
    std::fprintf(stderr, "map: stopped with %d of %d cells; without --csv none were kept\n",
                 table.cellsDone(), table.cellsHeld());
  } else if (Outcome finished = log->finish(table); !finished) {
    return fail(finished.reason());
  } else {
    std::fprintf(stderr, "map: stopped with %d of %d cells in %s: add --resume %s to go on\n",
                 table.cellsDone(), table.cellsHeld(), keep.c_str(), keep.c_str());
  }
  return 128 + (gSignal != 0 ? int(gSignal) : SIGINT);
}

// --check: what a run would compute, and nothing computed.
int reportCheck(const MapTable& table) {
  std::fprintf(stderr, "map: the arguments hold; %zu of %d cells to compute\n",
               table.cellsToDo().size(), table.cellsHeld());
  const Outcome written = writeStandardOutput(mapIdentityLine(table.grid, table.shard) + "\n");
  return written ? kExitDone : fail(written.reason());
}

// The map's cells computed, each one into the log as it finishes.
MapRunResult computeCells(const LabOptions& options, const MapTable& table, MapLattices& lattices,
                          MapCsvLog* log) {
  const std::vector<int> todo = table.cellsToDo();
  MapRunSettings settings;
  settings.jobs = options.map.jobs > 0 ? options.map.jobs : availableCores();
  settings.progressSeconds = 1.5;
  settings.cancel = &gStop;
  settings.progress = printProgress;
  if (log != nullptr) {
    settings.cellDone = [log](const MapCell& cell) { log->add(cell); };
    // With every progress line the cells finished since the last batch go
    // to the file, however slowly they come.
    settings.progress = [log](const MapProgress& p) {
      printProgress(p);
      log->flush();
    };
  }
  std::fprintf(stderr, "map: %zu of %d cells to compute; threads: up to %d\n", todo.size(),
               table.cellsHeld(), settings.jobs);
  const StopSignals signals;
  return runMapCells(table.grid, lattices, todo, settings);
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
  std::string error = outputsProblem(options);
  if (!error.empty()) {
    return fail(error);
  }
  MapLattices lattices;
  if (!grid.latticeVaries()) {
    if (const Result<const MapLattice*> lattice = lattices.of(config); !lattice) {
      return fail(options.configPath + ": " + lattice.reason());
    }
  }
  // The lock first: a file to resume is read only once no other run writes it.
  const std::string keep = options.csvPath.empty() ? m.resumePath : options.csvPath;
  MapCsvLog log;
  if (!keep.empty() && !m.check) {
    if (Outcome locked = log.lock(keep); !locked) {
      return fail(locked.reason());
    }
  }
  if (!m.resumePath.empty()) {
    if (Outcome resumed = resume(m.resumePath, table); !resumed) {
      return fail(resumed.reason());
    }
  }
  if (m.check) {
    return reportCheck(table);
  }
  if (!keep.empty()) {
    if (Outcome started = log.start(table); !started) {
      return fail(started.reason());
    }
  }
  MapCsvLog* const kept = keep.empty() ? nullptr : &log;
  const MapRunResult result = computeCells(options, table, lattices, kept);
  if (!result.error.empty()) {
    return fail(result.error);
  }
  for (const MapCell& cell : result.cells) {
    if (cell.done()) {
      table.cells[std::size_t(cell.index)] = cell;  // done: not -1
    }
  }
  reportRun(result);
  if (kept != nullptr && !log.flush()) {
    return fail(log.error());
  }
  if (result.cancelled) {
    return keepStoppedCells(keep, table, kept);
  }
  return writeOutputs(options, table, lattices, kept);
}

int runMergeCommand(const LabOptions& options) {
  std::string error = outputsProblem(options);
  if (!error.empty()) {
    return fail(error);
  }
  std::vector<MapTable> shards;
  for (const std::string& path : options.map.mergePaths) {
    shards.emplace_back();
    if (Outcome read = readMapCsv(path, shards.back()); !read) {
      return fail(read.reason());
    }
  }
  MapTable whole;
  if (Outcome merged = mergeMapTables(shards, options.map.mergePaths, whole); !merged) {
    return fail(merged.reason());
  }
  MapLattices lattices;
  return writeOutputs(options, whole, lattices, nullptr);
}
