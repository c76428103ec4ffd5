#include "studio/time_control.h"

#include <memory>
#include <utility>

#include "app/scene_state.h"
#include "sim/soft_sphere.h"

TimeControl::TimeControl(SceneState& scene, const ConfigReading& reading, std::FILE* log)
    : scene_(scene), log_(log), config_(reading.config), verdict_(reading.verdict) {}

TimeControl::~TimeControl() = default;

void TimeControl::togglePause() {
  paused_ = !paused_;
  stepRequested_ = false;
  std::fprintf(log_, paused_ ? "paused at tick %ld\n" : "resumed at tick %ld\n", tick_);
}

void TimeControl::requestStep() {
  if (paused_) {
    stepRequested_ = true;
  }
}

bool TimeControl::rebuild(const SphereConfig& config, std::unique_ptr<SoftSphere> fresh) {
  if (!fresh) {
    // Without the build line, which belongs to start-up: this log says "reset".
    fresh = makeSphere(config);
  }
  if (!fresh || fresh->buildError != nullptr) {
    refusal_ = !fresh ? "no memory for the sphere" : fresh->buildError;
    return false;
  }
  scene_.replaceSphere(std::move(fresh));
  tick_ = 0;
  return true;
}

bool TimeControl::reset(bool quietly) {
  stepRequested_ = false;
  if (!rebuild(config_)) {
    std::fprintf(log_, "reset refused: %s\n", refusal_.c_str());
    return false;
  }
  if (!quietly) {
    std::fprintf(log_, "reset: a fresh ball of NZ %d x NXY %d\n", config_.nz, config_.nxy);
  }
  return true;
}

void TimeControl::offer(const ConfigReading& reading, std::unique_ptr<SoftSphere> ball) {
  offered_ = reading;
  offeredBall_ = std::move(ball);
  hasOffer_ = true;
}

bool TimeControl::takeVerdict(const ConfigReading& reading) {
  if (!verdict_.empty() || !reading.usable) {
    return false;
  }
  verdict_ = reading.verdict;
  return true;
}

void TimeControl::applyOffer() {
  hasOffer_ = false;
  // The reading's own ball goes to a new lattice or nowhere: a retuned ball
  // keeps its motion.
  std::unique_ptr<SoftSphere> built = std::move(offeredBall_);
  // A file's reading is a reload; a value changed by hand says what it set.
  const std::string brought = offered_.origin.empty() ? "reload" : offered_.origin;
  const char* taken = offered_.origin.empty() ? "reloaded" : offered_.origin.c_str();
  if (!offered_.usable) {
    refusal_ = offered_.problem;
    std::fprintf(log_, "%s refused: %s\n", brought.c_str(), refusal_.c_str());
    return;
  }
  const SphereConfig& next = offered_.config;
  if (next.nz != config_.nz || next.nxy != config_.nxy) {
    if (!rebuild(next, std::move(built))) {
      std::fprintf(log_, "%s refused: %s\n", brought.c_str(), refusal_.c_str());
      return;
    }
    std::fprintf(log_, "%s, a new ball of NZ %d x NXY %d: %s\n", taken, next.nz, next.nxy,
                 offered_.verdict.c_str());
  } else {
    // Same lattice: the ball keeps its motion and takes the new constants.
    scene_.sphere->retune(next);
    std::fprintf(log_, "%s, the ball keeps its motion: %s\n", taken, offered_.verdict.c_str());
  }
  config_ = next;
  verdict_ = offered_.verdict;
  refusal_.clear();
}

void TimeControl::runTick(int dx, int dy) {
  if (hasOffer_) {
    applyOffer();
  }
  if (!paused_ || stepRequested_) {
    scene_.update(dx, dy);
    ++tick_;
    if (stepRequested_) {
      stepRequested_ = false;
      std::fprintf(log_, "stepped tick %ld\n", tick_);
    }
    return;
  }
  // Paused: the ball stands still and takes no push; a controlled camera flies on.
  InputState& input = scene_.input;
  if (input.steerables[input.steeredIndex] != scene_.sphere.get()) {
    applySteering(input, dx, dy);
  }
}
