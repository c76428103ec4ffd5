// ConfigWatch: notices a change of CONFIG's modification time, looking at
// most once a second.
#pragma once

#include <string>

class ConfigWatch {
 public:
  // Remembers the file's time now (or that there is no file).
  explicit ConfigWatch(const std::string& path);

  // True once for each change of the modification time (or of whether the
  // file is there) seen at a look; looks only when a second has passed
  // since the last look. nowMs is a millisecond clock.
  bool changed(unsigned nowMs);

  // Takes the file as it stands now as seen, so that a change the studio
  // made itself (Save) is not reported as one.
  void takeAsSeen() { last_ = look(); }

 private:
  struct Stamp {
    bool exists = false;
    long long seconds = 0;
    long long nanoseconds = 0;
    bool operator==(const Stamp& o) const {
      return exists == o.exists && seconds == o.seconds && nanoseconds == o.nanoseconds;
    }
  };
  Stamp look() const;

  std::string path_;
  Stamp last_;
  unsigned lastLookMs_ = 0;
  bool looked_ = false;
};
