// WorkerTeam: threads that live as long as the team and share one job at a
// time, handed out in chunks: job(chunk) for every chunk 0 ... chunks - 1,
// each taken by whichever thread is free first, the caller among them. A
// thread the system has put aside for a while holds up its chunk alone,
// not a fixed share of the job. Between jobs the workers, and the caller
// for the last chunks, wait on a condition variable after a spin of a few
// microseconds, so an idle team costs nothing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class WorkerTeam {
 public:
  // Up to `threads` threads at once: the caller and threads - 1 workers (below
  // 1: the caller alone). A worker that cannot be started leaves the team
  // smaller (size() says).
  explicit WorkerTeam(int threads);
  ~WorkerTeam();
  WorkerTeam(const WorkerTeam&) = delete;
  WorkerTeam& operator=(const WorkerTeam&) = delete;

  int size() const { return int(workers_.size()) + 1; }

  // Runs job(chunk) for every chunk 0 ... chunks - 1, on any thread of the
  // team in any order, and returns when all have returned.
  template <typename Job>
  void run(Job& job, int chunks) {
    dispatch([](void* j, int chunk) { (*static_cast<Job*>(j))(chunk); }, &job, chunks);
  }

 private:
  using Call = void (*)(void*, int);
  void dispatch(Call call, void* job, int chunks);
  void work();
  // Takes and runs chunks of job `generation` until none is left.
  void runChunks(std::uint32_t generation, Call call, void* job, int chunks);

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;  // a job for the workers, or the end
  std::condition_variable done_;  // the last chunk of the job finished
  // The job's generation (high half) and its next chunk (low half), so that
  // a worker that wakes late takes no chunk of a later job for its own.
  std::atomic<std::uint64_t> next_{0};
  std::atomic<int> finished_{0};  // chunks of the current job done
  std::uint32_t generation_ = 0;  // the current job's; guarded by mutex_
  bool stopping_ = false;         // guarded by mutex_
  Call call_ = nullptr;
  void* job_ = nullptr;
  int chunks_ = 0;
};
