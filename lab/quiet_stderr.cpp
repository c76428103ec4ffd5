#include "lab/quiet_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

std::mutex& descriptorTwo() {
  static std::mutex turn;
  return turn;
}

}  // namespace

QuietStderr::QuietStderr() : turn_(descriptorTwo()) {
  std::fflush(stderr);
  const int null = open("/dev/null", O_WRONLY);
  if (null < 0) {
    return;  // nothing to redirect to: the line stays visible
  }
  saved_ = dup(2);
  if (saved_ >= 0) {
    dup2(null, 2);
  }
  close(null);
}

QuietStderr::~QuietStderr() {
  std::fflush(stderr);
  if (saved_ >= 0) {
    dup2(saved_, 2);
    close(saved_);
  }
}
