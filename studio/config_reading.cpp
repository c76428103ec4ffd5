#include "studio/config_reading.h"

#include <new>
#include <utility>

#include "app/config.h"
#include "lab/lattice_modes.h"
#include "lab/stability_verdict.h"
#include "sim/soft_sphere.h"

ConfigReading readStudioConfig(const std::string& path, std::unique_ptr<SoftSphere>* ball) {
  ConfigReading reading;
  const ConfigFile file = readConfigFile(path);
  if (!file.ok()) {
    reading.problem = file.why;
    return reading;
  }
  reading.config = file.config;
  try {
    std::unique_ptr<SoftSphere> built = buildSphereQuietly(file.config);
    if (built->buildError != nullptr) {
      reading.problem = "cannot build the lattice of " + path + ": " + built->buildError;
      return reading;
    }
    const LatticeModes modes(*built);
    reading.verdict = verdictLine(analyseLattice(file.config, *built, modes));
    if (ball != nullptr) {
      *ball = std::move(built);
    }
  } catch (const std::bad_alloc&) {
    reading.problem = "not enough memory for the lattice of " + path;
    return reading;
  }
  reading.usable = true;
  return reading;
}
