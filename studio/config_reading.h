// ConfigReading: one reading of the studio's CONFIG, with what the lab's
// analysis says of it, or the one-line reason it cannot be used.
#pragma once

#include <string>

#include "app/config.h"

struct ConfigReading {
  bool usable = false;  // read, and its lattice can be built
  SphereConfig config;  // what the file set; meaningful only when usable
  std::string verdict;  // the lab's verdict line with its two ratios, when usable
  std::string problem;  // why the file cannot be used, when not usable
};
