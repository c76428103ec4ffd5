// WorkerTeam: threads that live as long as the team and run one job at a
// time in parts, the calling thread taking part 0. Between jobs the workers
// wait on a condition variable (after a short spin, since the next tick's
// job usually follows within microseconds), so an idle team costs nothing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class WorkerTeam {
 public:
  // Up to `threads` parts at once: the caller and threads - 1 workers. A
  // worker that cannot be started leaves the team smaller (size() says).
  explicit WorkerTeam(int threads);  // below 1: one, the caller
  ~WorkerTeam();
  WorkerTeam(const WorkerTeam&) = delete;
  WorkerTeam& operator=(const WorkerTeam&) = delete;

  int size() const { return int(workers_.size()) + 1; }

  // Runs job(part) for every part 0 ... size() - 1, part 0 on the calling
  // thread, and returns when all have returned.
  template <typename Job>
  void run(Job& job) {
    dispatch([](void* j, int part) { (*static_cast<Job*>(j))(part); }, &job);
  }

 private:
  using Call = void (*)(void*, int);
  void dispatch(Call call, void* job);
  void work(int part);

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<unsigned> generation_{0};  // one more for every job
  std::atomic<int> unfinished_{0};       // workers still on the current job
  std::atomic<bool> stopping_{false};
  Call call_ = nullptr;
  void* job_ = nullptr;
};
