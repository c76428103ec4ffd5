#include "studio/replay.h"

#include <memory>
#include <utility>

#include "app/scene_state.h"
#include "recording/recording.h"
#include "recording/scene_start.h"
#include "recording/state_hash.h"
#include "studio/studio_session.h"

namespace {

// The reading a recorded reload stands for: its values and its verdict as
// the session saw them. The ball is built when the reload takes effect.
ConfigReading recordedReading(const RecordingItem& item) {
  ConfigReading reading;
  reading.usable = true;
  reading.config = item.config;
  reading.verdict = item.verdict;
  return reading;
}

}  // namespace

ReplayOutcome replayRecording(const Recording& recording, std::FILE* log) {
  using Kind = RecordingItem::Kind;
  ReplayOutcome outcome;
  // The recording's own ball, built without the build line, which belongs
  // to start-up.
  std::unique_ptr<SoftSphere> ball = makeSphere(recording.start.config);
  if (!ball || ball->buildError != nullptr) {
    outcome.differingTick = 0;  // the recorded ball cannot be had
    return outcome;
  }
  SceneState scene;
  scene.replaceSphere(std::move(ball));
  applySceneStart(recording.start, scene);
  ConfigReading start;
  start.usable = true;
  start.config = recording.start.config;
  StudioSession session(scene, start, log);
  if (recording.start.paused) {
    session.time().togglePause();
  }

  auto matches = [&](long tick, std::uint64_t expected) {
    ++outcome.hashesCompared;
    const bool same = hashSphereState(*scene.sphere) == expected;
    if (!same) {
      outcome.differingTick = tick;
    }
    return same;
  };
  if (!matches(0, recording.startHash)) {
    return outcome;
  }
  for (const RecordingItem& item : recording.items) {
    if (item.kind == Kind::Tick) {
      session.tick(item.dx, item.dy);
      outcome.ticks = item.tick;
    } else if (item.kind == Kind::Hash) {
      if (!matches(item.tick, item.hash)) {
        return outcome;
      }
    } else if (item.kind == Kind::Reload) {
      session.offer(recordedReading(item));
    } else {
      // Quit, full screen, the panel, F5, F9 and F12 ask things of the live
      // program only: a replay leaves what they ask.
      session.handleEvent(item.event);
    }
  }
  outcome.matched = true;
  return outcome;
}
