#include "studio/reload_worker.h"

#include <mutex>
#include <system_error>
#include <thread>

struct ReloadWorker::Shared {
  std::mutex mutex;
  bool running = false;
  bool ready = false;
  ReloadResult result;
  Job waitingJob;  // a request that came while one ran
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
    shared_->running = true;
  }
  start(std::move(job));
}

void ReloadWorker::start(Job job) {
  const std::shared_ptr<Shared> shared = shared_;
  auto work = [shared, job] {
    ReloadResult result;
    try {
      result = job();
    } catch (const std::bad_alloc&) {
      result = ReloadResult();
      result.reading.problem = "not enough memory to read and judge the configuration";
    }
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->result = std::move(result);
    shared->ready = true;
    shared->running = false;
  };
  if (!threads_) {
    work();
    return;
  }
  try {
    std::thread(work).detach();
  } catch (const std::system_error&) {
    work();  // no thread to be had: the frame waits this once
  }
}

bool ReloadWorker::take(ConfigReading& reading, std::unique_ptr<SoftSphere>* ball,
                        ConfigBase* base) {
  Job next;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (!shared_->ready) {
      return false;
    }
    reading = std::move(shared_->result.reading);
    if (ball != nullptr) {
      *ball = std::move(shared_->result.ball);
    }
    shared_->result.ball.reset();
    if (base != nullptr) {
      *base = std::move(shared_->result.base);
    }
    shared_->result.base = ConfigBase();
    shared_->ready = false;
    if (!shared_->waiting) {
      return true;
    }
    next = std::move(shared_->waitingJob);
    shared_->waiting = false;
    shared_->running = true;
  }
  start(std::move(next));
  return true;
}

bool ReloadWorker::working() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->running || shared_->waiting;
}

bool ReloadWorker::busy() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->running || shared_->ready || shared_->waiting;
}
