#include "lab/map_run.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "lab/cell_runner.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the workers share: the next cell to take, the count finished, and
// how many workers are still at it.
class MapWork {
 public:
  MapWork(const MapGrid& grid, MapLattices& lattices, const std::vector<int>& cells,
          const MapRunSettings& settings, MapRunResult& result)
      : grid_(grid), lattices_(lattices), cells_(cells), settings_(settings), result_(result) {
    std::vector<std::int64_t> cost;
    for (int cell : cells) {
      cost.push_back(grid.cellCost(cell));
      order_.push_back(order_.size());
    }
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::size_t a, std::size_t b) { return cost[a] > cost[b]; });
  }

  bool cancelled() const {
    return failed_.load(std::memory_order_relaxed) ||
           (settings_.cancel && settings_.cancel->load(std::memory_order_relaxed));
  }

  // Takes cells until none are left or the run is cancelled. keepGoing is
  // asked before every tick.
  void work(CellRunner& runner, bool reseed, const std::function<bool()>& keepGoing) {
    for (;;) {
      const std::size_t taken = next_.fetch_add(1);
      if (taken >= cells_.size() || cancelled()) {
        break;
      }
      const std::size_t k = order_[taken];
      const int cell = cells_[k];
      const SphereConfig config = grid_.cellConfig(cell);
      const Result<const MapLattice*> lattice = lattices_.of(config);
      if (!lattice) {
        fail(lattice.reason());
        break;
      }
      if (reseed) {
        std::srand(1);  // as a fresh quivel-lab process starts
      }
      MapCell answer;
      if (!runner.run(cell, config, *lattice.value(), grid_.script, keepGoing, answer)) {
        if (!cancelled()) {
          fail("cannot build the lattice for a worker");
        }
        break;
      }
      result_.cells[k] = answer;
      if (settings_.cellDone) {
        settings_.cellDone(answer);
      }
      done_.fetch_add(1);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ++finished_;
    changed_.notify_all();
  }

  // Waits up to `wait` for every one of `workers` to finish; true once all have.
  bool waitFor(int workers, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, wait, [&] { return finished_ >= workers; });
  }

  // The first failure stops every worker, and is the run's error.
  void fail(const std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (error_.empty()) {
      error_ = error;
    }
    failed_.store(true);
  }
  std::string error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
  }

  MapProgress progress(Clock::time_point start, int threads) const {
    MapProgress p;
    p.done = done_.load();
    p.total = int(cells_.size());
    p.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    p.threads = threads;
    return p;
  }

 private:
  const MapGrid& grid_;
  MapLattices& lattices_;
  const std::vector<int>& cells_;
  std::vector<std::size_t> order_;  // places in cells_, the costliest first
  const MapRunSettings& settings_;
  MapRunResult& result_;
  std::atomic<std::size_t> next_{0};
  std::atomic<int> done_{0};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int finished_ = 0;
  std::atomic<bool> failed_{false};
  std::string error_;  // guarded by mutex_
};

}  // namespace

double MapProgress::secondsLeft() const {
  return done > 0 ? seconds * (total - done) / done : 0.0;
}

int availableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) {
      return n;
    }
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? int(n) : 1;
}

namespace {

// A worker thread per runner, as many as can be started.
std::vector<std::thread> startWorkers(MapWork& work,
                                      const std::vector<std::unique_ptr<CellRunner>>& runners) {
  std::vector<std::thread> threads;
  for (const std::unique_ptr<CellRunner>& r : runners) {
    try {
      CellRunner* runner = r.get();
      threads.emplace_back(
          [&work, runner] { work.work(*runner, false, [&work] { return !work.cancelled(); }); });
    } catch (const std::system_error&) {
      break;  // no more threads: the ones started share the cells
    }
  }
  return threads;
}

// Calls report every `every` until the workers are done, then joins them.
template <class Report>
void watchWorkers(MapWork& work, std::vector<std::thread>& threads, double every,
                  const Report& report) {
  const auto wait = std::chrono::milliseconds(std::max(10, std::min(200, int(every * 1000.0))));
  Clock::time_point lastReport = Clock::now();
  while (!work.waitFor(int(threads.size()), wait)) {
    if (Clock::now() - lastReport >= std::chrono::duration<double>(every)) {
      lastReport = Clock::now();
      report();
    }
  }
  for (std::thread& t : threads) {
    t.join();
  }
}

}  // namespace

MapRunResult runMapCells(const MapGrid& grid, MapLattices& lattices, const std::vector<int>& cells,
                         const MapRunSettings& settings) {
  MapRunResult result;
  result.cells.resize(cells.size());
  const Clock::time_point start = Clock::now();
  MapWork work(grid, lattices, cells, settings, result);
  const bool randomChoice = (grid.base.stretchedToMaxMode & 1) != 0;
  const int jobs = randomChoice ? 1 : std::max(1, std::min(settings.jobs, int(cells.size())));

  // Each runner builds its ball with its first cell, on its own thread.
  std::vector<std::unique_ptr<CellRunner>> runners;
  for (int j = 0; j < jobs; ++j) {
    runners.push_back(std::make_unique<CellRunner>());
  }
  const auto report = [&](int threads) {
    if (settings.progress) {
      settings.progress(work.progress(start, threads));
    }
  };
  std::vector<std::thread> threads;
  if (jobs > 1) {
    threads = startWorkers(work, runners);
  }
  result.threadsWanted = jobs > 1 ? jobs : 0;
  result.threadsStarted = int(threads.size());
  result.threads = std::max<int>(1, int(threads.size()));
  if (threads.empty()) {
    // The calling thread computes every cell, and reports between ticks.
    Clock::time_point lastReport = start;
    const auto every = std::chrono::duration<double>(settings.progressSeconds);
    work.work(*runners[0], randomChoice, [&] {
      if (Clock::now() - lastReport >= every) {
        lastReport = Clock::now();
        report(1);
      }
      return !work.cancelled();
    });
  } else {
    watchWorkers(work, threads, settings.progressSeconds, [&] { report(result.threads); });
  }
  result.error = work.error();
  for (const MapCell& cell : result.cells) {
    result.cancelled = result.cancelled || !cell.done();
  }
  result.last = work.progress(start, result.threads);
  report(result.threads);
  return result;
}
