#include "studio/config_watch.h"

#include <sys/stat.h>

namespace {

constexpr unsigned kLookIntervalMs = 200;

}  // namespace

ConfigWatch::ConfigWatch(const std::string& path) : path_(path), last_(look()) {}

ConfigWatch::Stamp ConfigWatch::look() const {
  Stamp s;
  struct stat info;
  // stat never opens the file, so a FIFO in CONFIG's place cannot make it wait.
  if (::stat(path_.c_str(), &info) == 0) {
    s.exists = true;
    s.modified[0] = info.st_mtim.tv_sec;
    s.modified[1] = info.st_mtim.tv_nsec;
    s.changed[0] = info.st_ctim.tv_sec;
    s.changed[1] = info.st_ctim.tv_nsec;
    s.size = info.st_size;
    s.device = info.st_dev;
    s.inode = info.st_ino;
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
    settling_ = false;  // changed and changed back: nothing to read
    return false;
  }
  if (!settling_ || !(now == changing_)) {
    changing_ = now;  // still being written, or a first sight of the change
    settling_ = true;
    return false;
  }
  settling_ = false;
  last_ = now;
  return true;
}
