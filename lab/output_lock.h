// OutputLock: one run at a time on an output. A map's CSV grows while its
// cells are computed, so a second run on the same file would mix its rows
// into the first's; the second is refused instead. The lock is PATH.lock, an
// flock() held for as long as this lives and removed when it ends; the
// kernel drops it when the process dies, however it dies.
#pragma once

#include <string>

#include "base/outcome.h"

class OutputLock {
 public:
  OutputLock() = default;
  ~OutputLock();
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;

  // Takes the lock of path; fails with a one-line reason when another run
  // holds it or the lock file cannot be made.
  Outcome take(const std::string& path);

 private:
  std::string lockPath_;
  int fd_ = -1;
};
