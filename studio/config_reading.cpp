#include "studio/config_reading.h"

#include <new>
#include <utility>

#include "app/config.h"
#include "lab/lattice_modes.h"
#include "lab/stability_verdict.h"
#include "sim/soft_sphere.h"
#include "studio/config_text_check.h"

ConfigReading readStudioConfig(const std::string& path, std::unique_ptr<SoftSphere>* ball) {
  ConfigRules rules;
  rules.maxBytes = kMaxConfigBytes;
  rules.textProblem = configTextProblem;
  const ConfigFile file = readConfigFile(path, rules);
  if (!file.ok()) {
    ConfigReading reading;
    reading.problem = file.why;
    return reading;
  }
  return analyseStudioConfig(file.config, path, ball);
}

ConfigReading analyseStudioConfig(const SphereConfig& config, const std::string& name,
                                  std::unique_ptr<SoftSphere>* ball) {
  ConfigReading reading;
  reading.config = config;
  try {
    std::unique_ptr<SoftSphere> built = buildSphereQuietly(config);
    if (built->buildError != nullptr) {
      reading.problem = "cannot build the lattice of " + name + ": " + built->buildError;
      return reading;
    }
    const LatticeModes modes(*built);
    reading.verdict = verdictLine(analyseLattice(config, *built, modes));
    if (ball != nullptr) {
      *ball = std::move(built);
    }
  } catch (const std::bad_alloc&) {
    reading.problem = "not enough memory for the lattice of " + name;
    return reading;
  }
  reading.usable = true;
  return reading;
}
