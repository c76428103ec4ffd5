// MapJob: a map computed in the background, for a program that goes on
// drawing while it runs (quivel-studio's map of the ball in force around
// its setting). It takes the setting and the axes, builds the lattice and
// computes the cells on a thread of its own (with its workers), and the
// caller copies out the cells finished so far as often as it draws.
//
// The lattice is built without the sphere's build line, which touches no
// stream, so other threads may build balls meanwhile. When no thread can be
// started the constructor computes the whole map on the calling thread
// before it returns.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "lab/map_grid.h"
#include "lab/map_lattice.h"
#include "lab/map_run.h"
#include "lab/map_table.h"

class MapJob {
 public:
  // Starts the map of grid on up to `jobs` threads.
  MapJob(const MapGrid& grid, int jobs);
  ~MapJob();  // cancels, and waits for the workers: within a tick each
  MapJob(const MapJob&) = delete;
  MapJob& operator=(const MapJob&) = delete;

  void cancel();  // stops the cells within a tick; the finished ones stay
  bool finished() const { return finished_.load(); }  // done, cancelled or failed
  MapProgress progress() const;
  MapTable cells() const;        // a copy of the map: !done() where a cell is not finished
  std::string error() const;     // non-empty when the lattice could not be built
  LatticeBounds bounds() const;  // the lattice's c_max and the rest, once built (0 before)

 private:
  void run(int jobs);

  MapTable table_;  // guarded by mutex_
  MapProgress progress_;
  std::string error_;
  LatticeBounds bounds_;
  mutable std::mutex mutex_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};
