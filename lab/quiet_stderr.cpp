#include "lab/quiet_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace {

// Descriptor 2 belongs to the whole process, and a reload's analysis builds
// a ball on a thread of its own while the frame's thread may build one for a
// reset: the first QuietStderr redirects, the last one puts it back, so that
// no interleaving leaves the stream silenced.
std::mutex quietMutex;
int quietCount = 0;
int savedDescriptor = -1;

}  // namespace

QuietStderr::QuietStderr() {
  std::lock_guard<std::mutex> lock(quietMutex);
  if (quietCount++ > 0) {
    return;
  }
  std::fflush(stderr);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) {
    return;  // nothing to redirect to: the line stays visible
  }
  savedDescriptor = dup(2);
  if (savedDescriptor >= 0) {
    dup2(null, 2);
  }
  close(null);
}

QuietStderr::~QuietStderr() {
  std::lock_guard<std::mutex> lock(quietMutex);
  if (--quietCount > 0) {
    return;
  }
  std::fflush(stderr);
  if (savedDescriptor >= 0) {
    dup2(savedDescriptor, 2);
    close(savedDescriptor);
    savedDescriptor = -1;
  }
}
