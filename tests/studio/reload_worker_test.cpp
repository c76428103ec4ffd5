// The reload worker: a reading never holds up the caller, the last request
// is always read, and the ones in between fold into it.
#include "studio/reload_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A reader that blocks until the test lets it go, and notes what it read.
class GatedReader {
 public:
  ReloadResult read(const std::string& path) {
    std::unique_lock<std::mutex> lock(mutex_);
    started_.push_back(path);
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_ > 0; });
    --open_;
    ConfigReading r;
    r.verdict = path;
    return ReloadResult(r);
  }
  void letOneGo() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++open_;
    changed_.notify_all();
  }
  void waitForStarts(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return started_.size() >= n; });
  }
  std::vector<std::string> started() {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> started_;
  int open_ = 0;
};

ConfigReading takeWhenReady(ReloadWorker& worker) {
  std::optional<ReloadResult> r;
  while (!(r = worker.take())) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return r->reading.value();
}

TEST(ReloadWorker, TheCallerNeverWaitsAndTheLastRequestIsRead) {
  auto reader = std::make_shared<GatedReader>();
  ReloadWorker worker;
  auto job = [reader](const std::string& p) { return [reader, p] { return reader->read(p); }; };
  worker.request(job("a"));
  reader->waitForStarts(1);  // "a" is being read, and blocked
  EXPECT_FALSE(worker.take());
  worker.request(job("b"));  // folded into "c"
  worker.request(job("c"));
  EXPECT_TRUE(worker.busy());
  reader->letOneGo();
  EXPECT_EQ(takeWhenReady(worker).verdict, "a");
  reader->waitForStarts(2);
  reader->letOneGo();
  EXPECT_EQ(takeWhenReady(worker).verdict, "c");
  EXPECT_EQ(reader->started(), (std::vector<std::string>{"a", "c"}));
  EXPECT_FALSE(worker.busy());
}

// A worker may go away mid-reading (the program ends): its thread finishes
// on what it owns.
TEST(ReloadWorker, AWorkerGoneMidReadingLeavesItsThreadSafe) {
  auto reader = std::make_shared<GatedReader>();
  {
    ReloadWorker worker;
    worker.request([reader] { return reader->read("a"); });
    reader->waitForStarts(1);
  }
  reader->letOneGo();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // for a sanitizer to see it end
  EXPECT_EQ(reader->started().size(), 1u);
}

}  // namespace
