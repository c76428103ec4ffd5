#include "sim/worker_team.h"

#include <system_error>

namespace {

// How often a waiting thread looks again before it sleeps: about the time a
// large ball's step phase takes, so workers stay awake from one phase of a
// tick to the next but sleep between ticks of a tool that waits for a frame.
constexpr int kSpins = 20000;

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

WorkerTeam::WorkerTeam(int threads) {
  for (int part = 1; part < threads; ++part) {
    try {
      workers_.emplace_back([this, part] { work(part); });
    } catch (const std::system_error&) {
      break;  // the parts that started share the work
    }
  }
}

WorkerTeam::~WorkerTeam() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_.store(true);
    generation_.fetch_add(1);
  }
  wake_.notify_all();
  for (std::thread& t : workers_) {
    t.join();
  }
}

void WorkerTeam::dispatch(Call call, void* job) {
  if (workers_.empty()) {
    call(job, 0);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    call_ = call;
    job_ = job;
    unfinished_.store(int(workers_.size()));
    generation_.fetch_add(1);
  }
  wake_.notify_all();
  call(job, 0);
  for (int spin = 0; unfinished_.load(std::memory_order_acquire) != 0; ++spin) {
    if (spin < kSpins) {
      relax();
    } else {
      std::this_thread::yield();
    }
  }
}

void WorkerTeam::work(int part) {
  unsigned seen = 0;
  for (;;) {
    for (int spin = 0; spin < kSpins && generation_.load(std::memory_order_acquire) == seen;
         ++spin) {
      relax();
    }
    Call call;
    void* job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return generation_.load() != seen; });
      seen = generation_.load();
      if (stopping_.load()) {
        return;
      }
      call = call_;
      job = job_;
    }
    call(job, part);
    unfinished_.fetch_sub(1, std::memory_order_acq_rel);
  }
}
