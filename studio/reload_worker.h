// ReloadWorker: reads and judges CONFIG, or values changed in the panel,
// off the frame's thread, so that no frame waits for a file or the analysis
// of its lattice.
//
// request() starts one job (readStudioConfig: the file, at most 1 MiB, and
// the lab's analysis; or analyseStudioConfig on the panel's values) on a
// thread of its own; take() hands its result to the frame once it is ready,
// with the ball the verdict was formed on, which a new lattice then takes:
// one build of the lattice per reading.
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
#include <optional>
#include <string>
#include <utility>

#include "sim/soft_sphere.h"
#include "studio/config_reading.h"
#include "studio/config_save.h"

// What a job gives: the reading (or why there is none), and the ball its
// analysis built, if the job keeps it (null otherwise); a job that read
// CONFIG also gives what it found there before the reading (base.known),
// which Save compares the file with.
struct ReloadResult {
  explicit ReloadResult(Result<ConfigReading> r, std::unique_ptr<SoftSphere> b = nullptr)
      : reading(std::move(r)), ball(std::move(b)) {}
  Result<ConfigReading> reading;
  std::unique_ptr<SoftSphere> ball;
  ConfigBase base;
  // What brought it, as the log names it (TimeControl::offer): empty for
  // CONFIG; "KS 0.3 from the panel" for a value changed by hand.
  std::string origin;
  // The verdict of the configuration in force, formed after start-up: it
  // brings in nothing and is not a reload (Studio's first check).
  bool verdictOnly = false;
};

class ReloadWorker {
 public:
  using Job = std::function<ReloadResult()>;

  // Without threads (a program that has none, where asking for one would
  // end it), every job runs on the caller's thread.
  explicit ReloadWorker(bool threads = true);
  ~ReloadWorker();
  ReloadWorker(const ReloadWorker&) = delete;
  ReloadWorker& operator=(const ReloadWorker&) = delete;

  // `job` owns what it needs: it may outlive the worker.
  void request(Job job);
  // The next job's result once it is ready, once per job; none before.
  std::optional<ReloadResult> take();
  bool busy() const;     // a reading is under way or waiting, or ready to be taken
  bool working() const;  // a reading is under way or waiting: not yet ready

 private:
  struct Shared;
  void start(Job job);

  std::shared_ptr<Shared> shared_;
  bool threads_;
};
