#include "studio/config_reading.h"

#include <new>
#include <utility>

#include "core/additive_random.h"
#include "core/config.h"
#include "lab/scripted_verdict.h"
#include "lab/stability_verdict.h"
#include "sim/soft_sphere.h"
#include "sim/spring_draw.h"
#include "studio/config_text_check.h"

namespace {

// The push of the verdict draws as a fresh quivel-lab process does (rand()
// as after srand(1)), from a generator of its own: the live ball's sequence,
// which its recordings replay, loses no draw to it, from whatever thread.
class OwnSpringDraws {
 public:
  OwnSpringDraws() { setThreadSpringDraw(draw, &random_); }
  ~OwnSpringDraws() { setThreadSpringDraw(nullptr, nullptr); }
  OwnSpringDraws(const OwnSpringDraws&) = delete;
  OwnSpringDraws& operator=(const OwnSpringDraws&) = delete;

 private:
  static int draw(void* state) { return static_cast<AdditiveRandom*>(state)->next(); }
  AdditiveRandom random_;
};

std::string wholeVerdict(const SphereConfig& config, std::unique_ptr<SoftSphere> built) {
  const OwnSpringDraws draws;
  return verdictLine(scriptedVerdict(config, std::move(built)));
}

}  // namespace

ConfigReading readStudioConfig(const std::string& path, std::unique_ptr<SoftSphere>* ball,
                               Judging judging) {
  ConfigRules rules;
  rules.maxBytes = kMaxConfigBytes;
  rules.textProblem = configTextProblem;
  rules.grabKeys = true;
  const ConfigFile file = readConfigFile(path, rules);
  if (!file.ok()) {
    ConfigReading reading;
    reading.problem = file.why;
    return reading;
  }
  ConfigReading reading = analyseStudioConfig(file.config, path, ball, judging);
  reading.grabSet = true;
  reading.grab = file.grab;
  return reading;
}

ConfigReading analyseStudioConfig(const SphereConfig& config, const std::string& name,
                                  std::unique_ptr<SoftSphere>* ball, Judging judging) {
  ConfigReading reading;
  reading.config = config;
  try {
    std::unique_ptr<SoftSphere> built = buildSphereQuietly(config);
    if (built->buildError != nullptr) {
      reading.problem = "cannot build the lattice of " + name + ": " + built->buildError;
      return reading;
    }
    if (judging == Judging::Now) {
      reading.verdict = wholeVerdict(config, std::move(built));
      if (ball != nullptr) {
        built = buildSphereQuietly(config);  // the push stepped the first one
      }
    }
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
