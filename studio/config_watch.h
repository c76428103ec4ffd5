// ConfigWatch: notices any change of CONFIG, looking at most once a second:
// its modification time, its change time (which a copy or rename that keeps
// the modification time still moves), its size, and which file it is
// (device and inode), so that a file renamed over CONFIG counts however
// old its times are.
#pragma once

#include <string>

class ConfigWatch {
 public:
  // Remembers the file's time now (or that there is no file).
  explicit ConfigWatch(const std::string& path);

  // True once for each change of any of these (or of whether the file is
  // there) seen at a look; looks only when a second has passed
  // since the last look. nowMs is a millisecond clock.
  bool changed(unsigned nowMs);

 private:
  struct Stamp {
    bool exists = false;
    long long modified[2] = {0, 0};  // seconds, nanoseconds
    long long changed[2] = {0, 0};
    long long size = 0;
    unsigned long long device = 0, inode = 0;
    bool operator==(const Stamp& o) const {
      return exists == o.exists && modified[0] == o.modified[0] && modified[1] == o.modified[1] &&
             changed[0] == o.changed[0] && changed[1] == o.changed[1] && size == o.size &&
             device == o.device && inode == o.inode;
    }
  };
  Stamp look() const;

  std::string path_;
  Stamp last_;
  unsigned lastLookMs_ = 0;
  bool looked_ = false;
};
