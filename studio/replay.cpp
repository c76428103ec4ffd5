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
#include "studio/studio_keys.h"
#include "studio/time_control.h"
#include "world/text_file.h"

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

namespace {

constexpr int kExitDone = 0;
constexpr int kExitUnusable = 1;
constexpr int kExitDiffers = 4;

}  // namespace

ReplayAnswer replayFile(const std::string& path, const std::string& name) {
  ReplayAnswer result;
  std::string reason;
  std::FILE* in = openTextFile(path.c_str(), &reason);
  if (in == nullptr) {
    result.status = kExitUnusable;
    result.problem = "quivel-studio: cannot open " + name + ": " + reason;
    return result;
  }
  Recording recording;
  std::string error;
  const bool parsed = parseRecording(in, recording, error);
  std::fclose(in);
  if (!parsed) {
    result.status = kExitUnusable;
    result.problem = "quivel-studio: " + name + " is no recording: " + error;
    return result;
  }
  const ReplayOutcome outcome = replayRecording(recording, stderr);
  char line[512];
  if (!outcome.matched) {
    std::snprintf(line, sizeof line, "replay of %s: the hash differs at tick %ld", name.c_str(),
                  outcome.differingTick);
    result.status = kExitDiffers;
  } else {
    std::snprintf(line, sizeof line, "replay of %s: %s%d %s matched over %ld ticks", name.c_str(),
                  outcome.hashesCompared == 1 ? "" : "all ", outcome.hashesCompared,
                  outcome.hashesCompared == 1 ? "hash" : "hashes", outcome.ticks);
    result.status = kExitDone;
  }
  result.answer = line;
  return result;
}
