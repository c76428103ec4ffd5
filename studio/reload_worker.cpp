#include "studio/reload_worker.h"

#include <mutex>
#include <system_error>
#include <thread>

struct ReloadWorker::Shared {
  std::function<ConfigReading(const std::string&)> read;
  std::mutex mutex;
  bool running = false;
  bool ready = false;
  ConfigReading result;
  std::string waitingPath;  // a request that came while one ran
  bool waiting = false;
};

ReloadWorker::ReloadWorker(std::function<ConfigReading(const std::string&)> read)
    : shared_(std::make_shared<Shared>()) {
  shared_->read = std::move(read);
}

ReloadWorker::~ReloadWorker() = default;

void ReloadWorker::request(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->running) {
      shared_->waitingPath = path;
      shared_->waiting = true;
      return;
    }
    shared_->running = true;
  }
  start(path);
}

void ReloadWorker::start(const std::string& path) {
  const std::shared_ptr<Shared> shared = shared_;
  auto work = [shared, path] {
    ConfigReading reading;
    try {
      reading = shared->read(path);
    } catch (const std::bad_alloc&) {
      reading.problem = "not enough memory to read " + path;
    }
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->result = std::move(reading);
    shared->ready = true;
    shared->running = false;
  };
  try {
    std::thread(work).detach();
  } catch (const std::system_error&) {
    work();  // no thread to be had: the frame waits this once
  }
}

bool ReloadWorker::take(ConfigReading& reading) {
  std::string next;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (!shared_->ready) {
      return false;
    }
    reading = std::move(shared_->result);
    shared_->ready = false;
    if (!shared_->waiting) {
      return true;
    }
    next = shared_->waitingPath;
    shared_->waiting = false;
    shared_->running = true;
  }
  start(next);
  return true;
}

bool ReloadWorker::busy() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->running || shared_->ready || shared_->waiting;
}
