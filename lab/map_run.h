// MapRun: a map's cells, computed on several threads. The calling thread
// builds one CellRunner per worker, starts the workers and watches them:
// it reports progress and passes on a cancel. Each cell's answer depends on
// the cell alone, never on the thread or the order, so any number of
// threads gives the same cells. The workers take the costliest cells first
// (MapGrid::cellCost; ties in the order asked), so that a map whose
// lattices differ does not end waiting on one big cell taken last.
//
// A thread that cannot be created is done without: the cells go to the
// workers that did start, and when none did, the calling thread computes
// them itself (reporting progress between ticks).
//
// STMM with a random choice (bit 1: 1 or 3) draws on the C library's one
// random sequence. A fresh quivel-lab run starts it at srand(1), so such a
// map runs its cells one at a time on the calling thread, each from
// srand(1): the same answers as single runs, on one core. A program that
// draws on rand() itself should not run such a map beside its own ball.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "lab/map_cell.h"
#include "lab/map_grid.h"
#include "lab/map_lattice.h"

struct MapProgress {
  int done = 0;          // cells finished in this run
  int total = 0;         // cells this run computes
  double seconds = 0.0;  // since the run started
  int threads = 1;       // threads computing cells

  double cellsPerSecond() const { return seconds > 0.0 ? done / seconds : 0.0; }
  double secondsLeft() const;  // at the rate so far; 0 when none are done yet
};

struct MapRunSettings {
  int jobs = 1;                  // threads to compute on; below 1: one
  double progressSeconds = 1.0;  // progress is reported at least this often
  // Called on the calling thread with the progress so far, and once at the
  // end. May be empty.
  std::function<void(const MapProgress&)> progress;
  // Set from anywhere (another thread, a signal handler): the run stops
  // within a tick of every worker and returns the cells finished so far.
  const std::atomic<bool>* cancel = nullptr;
  // Called with every cell as it is finished, on the worker's thread: it
  // must be safe to call from several threads at once. May be empty.
  std::function<void(const MapCell&)> cellDone;
};

struct MapRunResult {
  std::vector<MapCell> cells;  // one per cell asked for, in that order; !done() where cancelled
  bool cancelled = false;      // some cells were not computed
  std::string error;           // non-empty: the run stopped for this reason
  int threads = 0;         // threads that computed cells (the calling thread counts when it did)
  int threadsWanted = 0;   // the workers asked for
  int threadsStarted = 0;  // the workers that could be started; 0: the calling thread computed
  MapProgress last;
};

// Computes `cells` (cell numbers of grid), each on its own lattice, which
// `lattices` builds once for every cell that shares it.
MapRunResult runMapCells(const MapGrid& grid, MapLattices& lattices, const std::vector<int>& cells,
                         const MapRunSettings& settings);

// The threads a map takes by default: the processors this process may run
// on (sched_getaffinity), so that taskset and a batch system's binding are
// respected; at least 1.
int availableCores();
