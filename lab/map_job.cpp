/*
 * Computes a map on a background thread while other threads copy out what is ready. The
 * constructor fills the table and starts run, which gets the lattice, hands the cells to
 * runMapCells and stores results through callbacks. The getters copy those same fields under one
 * mutex, and cancelling goes through an atomic flag that the run is given.
 */
#include "lab/map_job.h"

#include <system_error>

#include "lab/map_lattice.h"

MapJob::MapJob(const MapGrid& grid, int jobs) {
  // The table and the total must be set before the thread starts, because run reads its grid from
  // the table.
  table_.reset(grid, MapShard());
  progress_.total = grid.cellCount();
  try {
    thread_ = std::thread([this, jobs] { run(jobs); });
  } catch (const std::system_error&) {
    run(jobs);  // no thread to be had: the map is computed here and now
  }
}

MapJob::~MapJob() {
  // Cancelling first keeps the join from waiting for the whole map.
  cancel();
  if (thread_.joinable()) {
    thread_.join();
  }
}

void MapJob::cancel() {
  cancel_.store(true);
}

MapProgress MapJob::progress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return progress_;
}

MapTable MapJob::cells() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return table_;
}

std::string MapJob::error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

LatticeBounds MapJob::bounds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bounds_;
}

void MapJob::run(int jobs) {
  MapLattices lattices;
  const MapGrid grid = cells().grid;
  const Result<const MapLattice*> lattice = lattices.of(grid.cellConfig(0));
  if (!lattice) {
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = lattice.reason();
    finished_.store(true);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    bounds_ = lattice.value()->bounds();
  }
  MapRunSettings settings;
  settings.jobs = jobs;
  settings.progressSeconds = 0.25;
  settings.cancel = &cancel_;
  settings.progress = [this](const MapProgress& p) {
    std::lock_guard<std::mutex> lock(mutex_);
    progress_ = p;
  };
  settings.cellDone = [this](const MapCell& cell) {
    std::lock_guard<std::mutex> lock(mutex_);
    table_.cells[std::size_t(cell.index)] = cell;  // a finished cell's number
  };
  const MapRunResult result = runMapCells(grid, lattices, table_.cellsToDo(), settings);
  // Taken only after runMapCells returns: the callbacks lock the same mutex and would deadlock if
  // it were held during the run.
  std::lock_guard<std::mutex> lock(mutex_);
  progress_ = result.last;
  error_ = result.error;
  // Set last, so a caller that sees finished() also gets the final progress and error.
  finished_.store(true);
}
