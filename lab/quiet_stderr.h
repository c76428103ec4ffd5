// QuietStderr: sends the standard error stream to /dev/null while it lives.
//
// The sphere's constructor logs "Sphere init...finished" for quivel's
// start-up log; quivel-lab is a report, so that progress line is kept out of
// its output. POSIX file descriptors: stdio's stderr is flushed either side.
#pragma once

class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;  // the original descriptor 2, or -1 when nothing was redirected
};
