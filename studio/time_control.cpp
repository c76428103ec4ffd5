#include "studio/time_control.h"

#include "app/input.h"
#include "app/scene.h"
#include "sim/soft_sphere.h"

TimeControl::TimeControl(Scene& scene, InputState& input, const ConfigReading& reading,
                         std::FILE* log)
    : scene_(scene), input_(input), log_(log), inForce_(reading) {}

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

bool TimeControl::rebuild(const SphereConfig& config) {
  // The scene holds its sphere by a plain pointer for the life of the
  // process; the studio takes over freeing the ones it replaces.
  // Without the build line, which belongs to start-up: this log says "reset".
  SoftSphere* fresh = makeSphere(config).release();
  if (fresh == nullptr || fresh->buildError != nullptr) {
    refusal_ = fresh == nullptr ? "no memory for the sphere" : fresh->buildError;
    delete fresh;
    return false;
  }
  SoftSphere* old = scene_.sphere;
  fresh->showSprings = old->showSprings;
  fresh->showForces = old->showForces;
  fresh->showVelocities = old->showVelocities;
  fresh->showSurface = old->showSurface;
  fresh->showBox = old->showBox;
  scene_.sphere = fresh;
  input_.steerables[0] = fresh;
  delete old;
  tick_ = 0;
  return true;
}

bool TimeControl::reset(bool quietly) {
  stepRequested_ = false;
  if (!rebuild(inForce_.config)) {
    std::fprintf(log_, "reset refused: %s\n", refusal_.c_str());
    return false;
  }
  if (!quietly) {
    std::fprintf(log_, "reset: a fresh ball of NZ %d x NXY %d\n", inForce_.config.nz,
                 inForce_.config.nxy);
  }
  return true;
}

void TimeControl::offer(const ConfigReading& reading) {
  offered_ = reading;
  hasOffer_ = true;
}

void TimeControl::applyOffer() {
  hasOffer_ = false;
  if (!offered_.usable) {
    refusal_ = offered_.problem;
    std::fprintf(log_, "reload refused: %s\n", refusal_.c_str());
    return;
  }
  const SphereConfig& next = offered_.config;
  const SphereConfig& now = inForce_.config;
  if (next.nz != now.nz || next.nxy != now.nxy) {
    if (!rebuild(next)) {
      std::fprintf(log_, "reload refused: %s\n", refusal_.c_str());
      return;
    }
    std::fprintf(log_, "reloaded, a new ball of NZ %d x NXY %d: %s\n", next.nz, next.nxy,
                 offered_.verdict.c_str());
  } else {
    // Same lattice: the ball keeps its motion and takes the new constants.
    scene_.sphere->retune(next);
    std::fprintf(log_, "reloaded, the ball keeps its motion: %s\n", offered_.verdict.c_str());
  }
  inForce_ = offered_;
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
  if (input_.steerables[input_.steeredIndex] != scene_.sphere) {
    applySteering(input_, dx, dy);
  }
}
