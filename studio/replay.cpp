#include "studio/replay.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/input.h"
#include "app/scene.h"
#include "lab/quiet_stderr.h"
#include "math/camera.h"
#include "recording/recording.h"
#include "recording/state_hash.h"
#include "sim/soft_sphere.h"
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
  {
    QuietStderr quiet;  // the build's progress line is start-up's, not the replay's
    scene.sphere = makeSphere(c).release();
  }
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
  // The recording holds the ticks that stepped the ball, so the pause, O
  // and the pace, which chose them, have nothing left to do here.
  TimeControl time(scene, input, reading, log);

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
        time.runRecordedTick(item.dx, item.dy);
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
        time.bringInOffer();  // here, among the events, as it took effect
      } else {
        // quivel's table, and R, which rebuilds the ball. Quit, full screen,
        // the panel, F5, F9 and F12 ask things of the live program only.
        applyEvent(input, item.event, *scene.sphere);
        if (item.event.pressed(Key::R)) {
          time.reset();
        }
      }
    }
  }
  owned.reset(scene.sphere);
  outcome.matched = outcome.differingTick < 0;
  return outcome;
}
