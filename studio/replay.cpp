#include "studio/replay.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/input.h"
#include "app/scene.h"
#include "math/camera.h"
#include "recording/recording.h"
#include "recording/state_hash.h"
#include "sim/soft_sphere.h"
#include "studio/studio_keys.h"
#include "studio/time_control.h"

ReplayOutcome replayRecording(const Recording& recording, std::FILE* log) {
  using Kind = RecordingItem::Kind;
  const RecordingStart& start = recording.start;
  ReplayOutcome outcome;

  bool active = true;
  InputState input;
  Scene scene(&active, &input);
  Camera camera;
  std::memcpy(camera.elements, start.camera, sizeof camera.elements);
  const SphereConfig& c = start.config;
  scene.camera = &camera;
  scene.sphere = makeSphere(c).release();  // no build line: that is start-up's
  if (scene.sphere == nullptr) {
    outcome.differingTick = 0;  // no memory for the recorded ball
    return outcome;
  }
  std::unique_ptr<SoftSphere> owned;  // whichever ball the scene holds at the end
  input.steerables[0] = scene.sphere;
  input.steerables[1] = &camera;
  input.steeredIndex = start.steeredIndex;
  input.moveVelocity = Vector3(start.velocity[0], start.velocity[1], start.velocity[2]);
  input.rollMode = start.rollMode;
  std::srand(start.seed);

  ConfigReading reading;
  reading.usable = scene.sphere->buildError == nullptr;
  reading.config = c;
  TimeControl time(scene, input, reading, log);
  if (start.paused) {
    time.togglePause();
  }

  auto compare = [&](long tick, std::uint64_t expected) {
    ++outcome.hashesCompared;
    if (hashSphereState(*scene.sphere) != expected) {
      outcome.differingTick = tick;
      return false;
    }
    return true;
  };

  if (compare(0, recording.startHash)) {
    for (const RecordingItem& item : recording.items) {
      if (item.kind == Kind::Tick) {
        time.runTick(item.dx, item.dy);
        outcome.ticks = item.tick;
      } else if (item.kind == Kind::Hash) {
        if (!compare(item.tick, item.hash)) {
          break;
        }
      } else if (item.kind == Kind::Reload) {
        ConfigReading next;
        next.usable = true;
        next.config = item.config;
        next.verdict = item.verdict;
        time.offer(next);
      } else {
        // Quit, full screen, the panel, F5, F9 and F12 ask things of the
        // live program only: a replay leaves them.
        applyStudioEvent(item.event, input, scene, time);
      }
    }
  }
  owned.reset(scene.sphere);
  outcome.matched = outcome.differingTick < 0;
  return outcome;
}
