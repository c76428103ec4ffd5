#include "studio/studio_session.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/input.h"
#include "app/scene.h"
#include "math/camera.h"
#include "recording/state_hash.h"
#include "sim/soft_sphere.h"
#include "studio/numbered_file.h"

StudioSession::StudioSession(Scene& scene, InputState& input, const ConfigReading& reading,
                             std::FILE* log)
    : scene_(scene), input_(input), log_(log), time_(scene, input, reading, log) {}

StudioEventResult StudioSession::handleEvent(const InputEvent& event) {
  noteEvent(event);
  return applyStudioEvent(event, input_, scene_, time_);
}

void StudioSession::noteEvent(const InputEvent& event) {
  recorder_.event(event);
}

StudioAction StudioSession::studioKeys(const InputEvent& event) {
  return applyStudioKeys(event, time_);
}

void StudioSession::offer(const ConfigReading& reading) {
  recorder_.reload(reading);
  time_.offer(reading);
}

void StudioSession::tick(int dx, int dy) {
  time_.runTick(dx, dy);
  if (!recorder_.tickRan(dx, dy, *scene_.sphere)) {
    std::fprintf(log_, "recording failed: %s\n", recorder_.failure().c_str());
  }
}

void StudioSession::toggleRecording(unsigned seed, const std::vector<Key>& heldKeys) {
  if (recorder_.recording()) {
    const long ticks = recorder_.ticks();
    std::string error;
    if (recorder_.end(error)) {
      std::fprintf(log_, "recording stopped: %s, %ld ticks\n", recorder_.name().c_str(), ticks);
    } else {
      std::fprintf(log_, "recording failed: %s\n", error.c_str());
    }
    return;
  }
  // The file first, so that a refusal leaves the ball as it was.
  NumberedFile file = createNumberedFile("quivel-studio", "rec", "w");
  std::string error = file.error;
  if (file.file == nullptr || !recorder_.open(file, error)) {
    std::fprintf(log_, "recording refused: %s\n", error.c_str());
    return;
  }
  if (!time_.reset(true)) {
    recorder_.abandon();
    std::fprintf(log_, "recording refused: no fresh ball to start from\n");
    return;
  }
  std::srand(seed);
  RecordingStart start;
  start.config = time_.config();
  start.seed = seed;
  start.paused = time_.paused();
  start.steeredIndex = input_.steeredIndex;
  start.velocity[0] = input_.moveVelocity.x;
  start.velocity[1] = input_.moveVelocity.y;
  start.velocity[2] = input_.moveVelocity.z;
  start.rollMode = input_.rollMode;
  start.heldKeys = heldKeys;
  for (int i = 0; i < 16; ++i) {
    start.camera[i] = scene_.camera->elements[i];
  }
  if (!recorder_.begin(start, hashSphereState(*scene_.sphere), error)) {
    std::fprintf(log_, "recording refused: %s\n", error.c_str());
    return;
  }
  if (const ConfigReading* pending = time_.pendingOffer()) {
    recorder_.reload(*pending);
  }
  std::fprintf(log_, "recording started: %s\n", recorder_.name().c_str());
}
