/*
 * Passes jobs and their results between the frame and a worker thread through one block of state
 * under a mutex. request() starts a job or keeps it while another runs, the job leaves its result
 * in the block, and take() collects it. A kept job is started by take(), not by the finishing
 * thread, so the owner has to keep polling.
 */
#include "studio/reload_worker.h"

#include <mutex>
#include <system_error>
#include <thread>

struct ReloadWorker::Shared {
  std::mutex mutex;
  bool running = false;
  std::optional<ReloadResult> result;  // ready to be taken
  Job waitingJob;                      // a request that came while one ran
  bool waiting = false;
};

ReloadWorker::ReloadWorker(bool threads) : shared_(std::make_shared<Shared>()), threads_(threads) {}

ReloadWorker::~ReloadWorker() = default;

void ReloadWorker::request(Job job) {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->running) {
      shared_->waitingJob = std::move(job);
      shared_->waiting = true;
      return;
    }
    // Set before the thread exists, so a second request arriving at once is kept instead of
    // started.
    shared_->running = true;
  }
  // Called after the lock is released, because a job run on this thread locks the same mutex when
  // it finishes.
  start(std::move(job));
}

void ReloadWorker::start(Job job) {
  const std::shared_ptr<Shared> shared = shared_;
  // Captures the shared block rather than `this`, since the worker may be gone when the job ends.
  auto work = [shared, job] {
    std::optional<ReloadResult> result;
    try {
      result.emplace(job());
    } catch (const std::bad_alloc&) {
      result.emplace(
          Result<ConfigReading>::failed("not enough memory to read and judge the configuration"));
    }
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->result = std::move(result);
    shared->running = false;
  };
  if (!threads_) {
    work();
    return;
  }
  try {
    // The thread gets a copy of `work`, so the original can still run below.
    std::thread(work).detach();
  } catch (const std::system_error&) {
    work();  // no thread to be had: the frame waits this once
  }
}

std::optional<ReloadResult> ReloadWorker::take() {
  std::optional<ReloadResult> taken;
  Job next;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (!shared_->result) {
      return std::nullopt;
    }
    taken = std::move(shared_->result);
    // A moved-from optional still holds a value, so without this the next take() would return an
    // emptied result.
    shared_->result.reset();
    if (!shared_->waiting) {
      return taken;
    }
    next = std::move(shared_->waitingJob);
    shared_->waiting = false;
    shared_->running = true;
  }
  start(std::move(next));
  return taken;
}

bool ReloadWorker::working() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->running || shared_->waiting;
}

bool ReloadWorker::busy() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->running || shared_->result.has_value() || shared_->waiting;
}
