// QuietStderr: sends the standard error stream to /dev/null while it lives.
//
// The sphere's constructor logs "Sphere init...finished" for quivel's
// start-up log; quivel-lab is a report, so that progress line is kept out of
// its output. POSIX file descriptors: stdio's stderr is flushed either side.
//
// Descriptor 2 is the process's, so one QuietStderr lives at a time: a second
// one, on another thread (a map building its balls in the background while
// the studio reloads), waits for the first to end. Without that, the second
// would save the first's /dev/null and put it back for good. Never nest them
// on one thread.
#pragma once

#include <mutex>

class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  std::unique_lock<std::mutex> turn_;  // held for the whole life of the object
  int saved_ = -1;  // the original descriptor 2, or -1 when nothing was redirected
};
