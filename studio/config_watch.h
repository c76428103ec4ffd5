// ConfigWatch: notices any change of CONFIG, looking at most every 200 ms:
// its modification time, its change time (which a copy or rename that keeps
// the modification time still moves), its size, and which file it is
// (device and inode), so that a file renamed over CONFIG counts however
// old its times are.
//
// A change counts only once the file has stopped changing: two looks in a
// row, 200 ms apart, found it the same. An editor that writes CONFIG in
// place is seen mid-write by a look now and then; what it left half
// written ("NZ 12\nNXY 1") is never handed on to be read.
#pragma once

#include <string>

class ConfigWatch {
 public:
  // Remembers the file's time now (or that there is no file).
  explicit ConfigWatch(const std::string& path);

  // True once for each change of any of these (or of whether the file is
  // there), at the first look that finds the file as the look before it
  // did; looks only when 200 ms have passed since the last look. nowMs is a
  // millisecond clock.
  bool changed(unsigned nowMs);

  // Takes the file as it stands now as seen, so that a change the studio
  // made itself (Save) is not reported as one.
  void takeAsSeen() {
    last_ = look();
    settling_ = false;
  }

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
  Stamp last_;      // as last reported (or taken as seen)
  Stamp changing_;  // a change the last look found, while settling_
  bool settling_ = false;
  unsigned lastLookMs_ = 0;
  bool looked_ = false;
};
