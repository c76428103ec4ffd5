// QuietStderr: sends the standard error stream to /dev/null while it lives.
//
// The sphere's constructor logs "Sphere init...finished" for quivel's
// start-up log; quivel-lab is a report, so that progress line is kept out of
// its output. POSIX file descriptors: stdio's stderr is flushed either side.
// Safe on several threads at once: the stream is quiet while any lives.
// While one lives, lines of other threads to stderr are lost too.
#pragma once

class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;
};
