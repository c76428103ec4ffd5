#include "studio/config_watch.h"

#include <sys/stat.h>

namespace {

constexpr unsigned kLookIntervalMs = 1000;

}  // namespace

ConfigWatch::ConfigWatch(const std::string& path) : path_(path), last_(look()) {}

ConfigWatch::Stamp ConfigWatch::look() const {
  Stamp s;
  struct stat info;
  // stat never opens the file, so a FIFO in CONFIG's place cannot make it wait.
  if (::stat(path_.c_str(), &info) == 0) {
    s.exists = true;
    s.seconds = info.st_mtim.tv_sec;
    s.nanoseconds = info.st_mtim.tv_nsec;
  }
  return s;
}

bool ConfigWatch::changed(unsigned nowMs) {
  if (looked_ && unsigned(nowMs - lastLookMs_) < kLookIntervalMs) {
    return false;
  }
  looked_ = true;
  lastLookMs_ = nowMs;
  const Stamp now = look();
  if (now == last_) {
    return false;
  }
  last_ = now;
  return true;
}
