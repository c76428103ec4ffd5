// A reading of a configuration that the studio would take, for the studio's
// tests that hand a setting to its time control or replay without a file.
#pragma once

#include <string>

#include "sim/sphere_config.h"
#include "studio/config_reading.h"

namespace quivel_test {

inline ConfigReading usable(const SphereConfig& c, const std::string& verdict = "stable") {
  ConfigReading r;
  r.config = c;
  r.verdict = verdict;
  return r;
}

}  // namespace quivel_test
