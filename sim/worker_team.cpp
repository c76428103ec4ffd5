#include "sim/worker_team.h"

#include <system_error>

namespace {

// How often a waiting thread looks again before it sleeps: some hundreds of
// microseconds, about the serial part between two phases of a large ball's
// tick. A thread that sleeps there gives its core away, and on a busy
// machine gets it back only a time slice later, when the caller has done
// the chunks itself.
constexpr int kSpins = 20000;

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

WorkerTeam::WorkerTeam(int threads) {
  for (int t = 1; t < threads; ++t) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // the threads that started share the work
    }
  }
}

WorkerTeam::~WorkerTeam() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) {
    t.join();
  }
}

void WorkerTeam::runChunks(std::uint32_t generation, Call call, void* job, int chunks) {
  const std::uint64_t tag = std::uint64_t(generation) << 32;
  std::uint64_t seen = next_.load(std::memory_order_acquire);
  while ((seen & ~0xffffffffull) == tag && int(seen & 0xffffffffull) < chunks) {
    if (!next_.compare_exchange_weak(seen, seen + 1, std::memory_order_acq_rel)) {
      continue;  // another thread took it; seen holds the counter now
    }
    call(job, int(seen & 0xffffffffull));
    if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == chunks) {
      std::lock_guard<std::mutex> lock(mutex_);  // the caller may be about to wait
      done_.notify_one();
    }
    seen = next_.load(std::memory_order_acquire);
  }
}

void WorkerTeam::dispatch(Call call, void* job, int chunks) {
  if (chunks <= 0) {
    return;
  }
  if (workers_.empty()) {
    for (int chunk = 0; chunk < chunks; ++chunk) {
      call(job, chunk);
    }
    return;
  }
  std::uint32_t generation;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    generation = ++generation_;
    call_ = call;
    job_ = job;
    chunks_ = chunks;
    finished_.store(0, std::memory_order_relaxed);
    next_.store(std::uint64_t(generation) << 32, std::memory_order_release);
  }
  wake_.notify_all();
  runChunks(generation, call, job, chunks);
  for (int spin = 0; spin < kSpins && finished_.load(std::memory_order_acquire) != chunks; ++spin) {
    relax();
  }
  if (finished_.load(std::memory_order_acquire) != chunks) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return finished_.load() == chunks; });
  }
}

void WorkerTeam::work() {
  std::uint32_t seen = 0;
  for (;;) {
    for (int spin = 0; spin < kSpins && (next_.load(std::memory_order_acquire) >> 32) == seen;
         ++spin) {
      relax();
    }
    Call call;
    void* job;
    int chunks;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) {
        return;
      }
      seen = generation_;
      call = call_;
      job = job_;
      chunks = chunks_;
    }
    runChunks(seen, call, job, chunks);
  }
}
