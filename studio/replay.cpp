#include "studio/replay.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/input.h"
#include "app/scene.h"
#include "lab/quiet_stderr.h"
#include "math/camera.h"
#include "recording/recording.h"
#include "recording/state_hash.h"
#include "sim/soft_sphere.h"
#include "studio/time_control.h"
#include "world/text_file.h"

namespace {

// The items after the start, up to the end line or the first difference.
void playItems(RecordingReader& reader, Scene& scene, InputState& input, TimeControl& time,
               ReplayOutcome& outcome) {
  using Kind = RecordingItem::Kind;
  for (RecordingItem item; reader.next(item, outcome.error);) {
    if (item.kind == Kind::Tick) {
      time.runRecordedTick(item.dx, item.dy);
      if (!time.refusal().empty()) {
        outcome.error = "tick " + std::to_string(item.tick) +
                        ": the recorded reload cannot be built here: " + time.refusal();
        return;
      }
      outcome.ticks = item.tick;
      ++outcome.hashesCompared;
      if (hashSphereState(*scene.sphere) != item.hash) {
        outcome.differingTick = item.tick;
        return;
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
  outcome.cutShort = reader.cutShort();
}

}  // namespace

namespace {

// The whole file read once without running it, so that a file that is no
// recording (a line missing, a malformed line) is refused for what it is,
// whatever its hashes would say first. False with the reason.
bool checkWhole(std::FILE* in, std::string& error) {
  RecordingReader reader(in);
  RecordingStart start;
  std::uint64_t startHash = 0;
  if (!reader.readStart(start, startHash, error)) {
    return false;
  }
  for (RecordingItem item; reader.next(item, error);) {
  }
  if (!reader.ended()) {
    return false;
  }
  if (std::fseek(in, 0, SEEK_SET) != 0) {
    error = std::string("cannot read it twice: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

ReplayOutcome replayRecording(std::FILE* in, std::FILE* log) {
  ReplayOutcome outcome;
  if (!checkWhole(in, outcome.error)) {
    return outcome;
  }
  RecordingReader reader(in);
  RecordingStart start;
  std::uint64_t startHash = 0;
  if (!reader.readStart(start, startHash, outcome.error)) {
    return outcome;
  }
  bool active = true;
  InputState input;
  Scene scene(&active, &input);
  Camera camera;
  std::memcpy(camera.elements, start.camera, sizeof camera.elements);
  scene.camera = &camera;
  {
    QuietStderr quiet;  // the build's progress line is start-up's, not the replay's
    scene.sphere = makeSphere(start.config).release();
  }
  // Whichever ball the scene holds at the end, however the replay ends: a
  // reset or a reload replaces it and frees the one before.
  struct OwnedBall {
    Scene& scene;
    ~OwnedBall() { delete scene.sphere; }
  } owned{scene};
  if (scene.sphere == nullptr || scene.sphere->buildError != nullptr) {
    outcome.error = std::string("its configuration cannot build a ball: ") +
                    (scene.sphere ? scene.sphere->buildError : "no memory for the sphere");
    return outcome;
  }
  input.steerables[0] = scene.sphere;
  input.steerables[1] = &camera;
  input.steeredIndex = start.steeredIndex;
  input.moveVelocity = Vector3(start.velocity[0], start.velocity[1], start.velocity[2]);
  input.rollMode = start.rollMode;
  std::srand(start.seed);

  ConfigReading reading;
  reading.usable = true;
  reading.config = start.config;
  // The recording holds the ticks that stepped the ball, so the pause, O
  // and the pace, which chose them, have nothing left to do here.
  TimeControl time(scene, input, reading, log);
  ++outcome.hashesCompared;
  if (hashSphereState(*scene.sphere) != startHash) {
    outcome.differingTick = 0;
  } else {
    playItems(reader, scene, input, time, outcome);
  }
  outcome.matched = outcome.differingTick < 0 && outcome.error.empty();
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
  ReplayOutcome outcome;
  try {
    outcome = replayRecording(in, stderr);
  } catch (const std::bad_alloc&) {
    outcome.error = "not enough memory to replay it";
  }
  std::fclose(in);
  if (!outcome.error.empty()) {
    result.status = kExitUnusable;
    result.problem = "quivel-studio: " + name + ": " + outcome.error;
    return result;
  }
  char line[512];
  if (!outcome.matched) {
    std::snprintf(line, sizeof line, "replay of %s: the state first differs at tick %ld",
                  name.c_str(), outcome.differingTick);
    result.status = kExitDiffers;
  } else {
    std::snprintf(line, sizeof line, "replay of %s: %s%ld %s matched over %ld ticks%s",
                  name.c_str(), outcome.hashesCompared == 1 ? "" : "all ", outcome.hashesCompared,
                  outcome.hashesCompared == 1 ? "hash" : "hashes", outcome.ticks,
                  outcome.cutShort ? " (the recording was cut short)" : "");
    result.status = kExitDone;
  }
  result.answer = line;
  return result;
}
