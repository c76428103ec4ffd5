#include "studio/config_reading.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "core/additive_random.h"
#include "core/config.h"
#include "core/scene_state.h"
#include "core/setting_link.h"
#include "lab/map_run.h"
#include "lab/scripted_verdict.h"
#include "lab/stability_verdict.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "sim/spring_draw.h"
#include "sim/worker_team.h"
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

// A ball of this many springs or more has its verdict's push stepped on a
// team: below it, handing out each tick's phases costs more than it saves.
constexpr int kTeamSprings = 100000;

// The verdict's threads: up to four, and half the cores this process may
// use at most, so that the frame's thread and the figures' keep theirs. The
// page has no threads: its verdict steps on the calling thread.
int verdictThreads() {
#ifdef __EMSCRIPTEN__
  return 1;
#else
  return std::min(4, std::max(1, availableCores() / 2));
#endif
}

// The verdict on the scene's fresh ball, whose push steps it. A ball that
// goes on (keepFresh) is then put back in the state it was built in, so
// that a reading builds one lattice; its snapshot holds the motion alone,
// some 40 % of the ball's own memory. The verdict's line, or why there is
// none: memory ran out (`name` stands for the configuration).
Result<std::string> judge(const SphereConfig& config, const std::string& name, SceneState& scene,
                          bool keepFresh) {
  const Result<std::string> noMemory =
      Result<std::string>::failed("not enough memory for the lattice of " + name);
  SphereSnapshot fresh;
  if (keepFresh) {
    fresh = scene.sphere()->snapshot();
    if (!fresh.taken()) {
      return noMemory;
    }
  }
  std::string verdict;
  try {
    const OwnSpringDraws draws;
    std::unique_ptr<WorkerTeam> team;
    if (scene.sphere()->springCount >= kTeamSprings && verdictThreads() > 1) {
      team = std::make_unique<WorkerTeam>(verdictThreads());
    }
    verdict = verdictLine(scriptedVerdict(config, scene, PushScript(), team.get()));
  } catch (const std::bad_alloc&) {
    return noMemory;
  }
  if (keepFresh && !scene.sphere()->restore(fresh)) {
    return noMemory;
  }
  return verdict;
}

}  // namespace

Result<ConfigReading> readStudioConfig(const std::string& path, std::unique_ptr<SoftSphere>* ball,
                                       Judging judging) {
  ConfigRules rules;
  rules.maxBytes = kMaxConfigBytes;
  rules.textProblem = configTextProblem;
  rules.grabKeys = true;
  return readingOfFile(readConfigFile(path, rules), path, ball, judging);
}

Result<ConfigReading> readingOfFile(const Result<ConfigFile>& file, const std::string& path,
                                    std::unique_ptr<SoftSphere>* ball, Judging judging) {
  if (!file) {
    return Result<ConfigReading>::failed(file.reason());
  }
  Result<ConfigReading> reading = analyseStudioConfig(file->config, path, ball, judging);
  if (reading) {
    reading->grabSet = true;
    reading->grab = file->grab;
  }
  return reading;
}

Result<ConfigReading> analyseStudioConfig(const SphereConfig& config, const std::string& name,
                                          std::unique_ptr<SoftSphere>* ball, Judging judging) {
  ConfigReading reading;
  reading.config = config;
  SphereBuild build = makeSphere(config);
  if (!build.built()) {
    return Result<ConfigReading>::failed("cannot build the lattice of " + name + ": " +
                                         build.problem);
  }
  SceneState scene;
  scene.replaceSphere(std::move(build.ball));
  if (judging == Judging::Now) {
    Result<std::string> verdict = judge(config, name, scene, ball != nullptr);
    if (!verdict) {
      return Result<ConfigReading>::failed(verdict.outcome());
    }
    reading.verdict = std::move(verdict).value();
  }
  if (ball != nullptr) {
    *ball = scene.takeSphere();
  }
  return reading;
}

Result<std::string> configLink(const std::string& path) {
  ConfigRules rules;
  rules.maxBytes = kMaxConfigBytes;
  rules.textProblem = configTextProblem;
  rules.grabKeys = true;
  const Result<ConfigFile> file = readConfigFile(path, rules);
  if (!file) {
    return Result<std::string>::failed(file.reason());
  }
  LinkSetting setting;
  setting.config = file->config;
  setting.grab = file->grab;
  return "index.html" + settingLink(setting);
}
