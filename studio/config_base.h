// ConfigBase: CONFIG's bytes as one reading of it found them, and which file
// its path named then. The studio opens CONFIG once per reading: the values
// come from these bytes (configOfBase), and Save compares the file with
// them, so an edit the studio has not read is never written over.
#pragma once

#include <memory>
#include <string>

#include "core/config.h"
#include "studio/config_reading.h"

struct ConfigBase {
  bool known = false;   // a look was taken
  bool exists = false;  // something was there (a missing CONFIG is saved as new)
  std::string text;     // its bytes, whole, when it could be read
  std::string target;   // the file the path named, through its links
  unsigned long long device = 0, inode = 0;
  // Why it gives no text, naming the path: "cannot open quivel.cfg: No such
  // file or directory", "quivel.cfg is too large: more than 1048576 bytes".
  std::string problem;
};

// CONFIG's bytes, at most kMaxConfigBytes of them, as the reader takes them
// (world/text_file.h: never waiting on a FIFO or a device).
ConfigBase readConfigBase(const std::string& path);

// The settings of base.text as quivel's reader gives them, or the refusal
// readConfigFile gives in its words; with `everyLine`, a line the studio does
// not understand (config_text_check.h) is refused too, as a reload refuses it.
Result<ConfigFile> configOfBase(const std::string& path, const ConfigBase& base, bool everyLine);

// The studio's reading of base, as readStudioConfig reads a file:
// configOfBase, then analyseStudioConfig of what it set.
Result<ConfigReading> readingOfBase(const std::string& path, const ConfigBase& base, bool everyLine,
                                    std::unique_ptr<SoftSphere>* ball,
                                    Judging judging = Judging::Now);
