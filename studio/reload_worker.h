// ReloadWorker: reads and judges CONFIG, or values changed in the panel,
// off the frame's thread, so that no frame waits for a file or the analysis
// of its lattice.
//
// request() starts one job (readStudioConfig: the file, at most 1 MiB, and
// the lab's analysis; or analyseStudioConfig on the panel's values) on a
// thread of its own; take() hands its result to the frame once it is ready.
// A request while one runs is kept and run after it, so the last change is
// always judged; requests in between fold into that one. Where no thread
// can be had, the job runs on the caller's thread, as it did before there
// was a worker.
//
// The thread is detached and owns what it uses, so the program may end at
// any moment (a signal, Escape) without waiting for an analysis: at most a
// few seconds of a million masses that nobody needs any more.
#pragma once

#include <functional>
#include <memory>

#include "studio/config_reading.h"

class ReloadWorker {
 public:
  using Job = std::function<ConfigReading()>;

  ReloadWorker();
  ~ReloadWorker();
  ReloadWorker(const ReloadWorker&) = delete;
  ReloadWorker& operator=(const ReloadWorker&) = delete;

  // `job` owns what it needs: it may outlive the worker.
  void request(Job job);
  // The next reading once it is ready: true once per reading.
  bool take(ConfigReading& reading);
  bool busy() const;  // a reading is under way or waiting

 private:
  struct Shared;
  void start(Job job);

  std::shared_ptr<Shared> shared_;
};
