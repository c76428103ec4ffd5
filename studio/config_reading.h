// ConfigReading: one reading of the studio's CONFIG, with what the lab's
// analysis says of it, or the one-line reason it cannot be used.
#pragma once

#include <memory>
#include <string>

#include "sim/sphere_config.h"

class SoftSphere;

struct ConfigReading {
  bool usable = false;  // read, and its lattice can be built
  SphereConfig config;  // what the file set; meaningful only when usable
  std::string verdict;  // the lab's verdict line with its two ratios, when usable
  std::string problem;  // why the file cannot be used, when not usable
};

// Reads `path` once, with the reading quivel makes (readConfigFile: a FIFO,
// a device, a folder, a missing file or an integer past its range is
// refused at once), builds the lattice it describes once and forms the
// lab's verdict from that build. An unstable setting is usable: its verdict
// says what breaks. Never blocks on the file. When `ball` is given and the
// reading is usable, the ball the verdict was formed on goes there: freshly
// built from the reading's configuration, never stepped, without its build
// line.
ConfigReading readStudioConfig(const std::string& path,
                               std::unique_ptr<SoftSphere>* ball = nullptr);
