// RecordedPush: a push recorded by quivel-studio (F9), run through the
// program's own step in place of the scripted one, so quivel-lab measures a
// push made by hand.
//
// Each recorded tick is a tick of the scene (SceneState::update): the key and
// button events that came before it go through quivel's key table and the
// grab lines take hold, pull and let go on the scene's grabs, then the
// sphere steps with them and the controlled object is steered with the
// tick's mouse motion. A tick pulled by a grab counts as pushed, so the feel
// is measured from the tick after the last grab lets go. The run starts from the recording's start
// (applySceneStart): a ball of its configuration, fresh or given the recorded state (a recording F9
// made of the ball as it stood), rand() seeded with its seed, the keypad and roll state, the camera
// and the controlled object as they stood. After every tick the run's ball must match the recorded
// hash bit for bit, so what is measured is the push the studio showed.
//
// The file is read as a stream while the ball runs, so memory grows with
// the run's samples alone, and at most kMaxRecordedPushTicks ticks are measured. The
// studio's own control of time has no place in a push the lab measures: a
// recording that pauses, steps one tick, resets, or reloads is refused.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "base/outcome.h"
#include "lab/push_run.h"
#include "recording/recording.h"

class LatticeModes;
class SceneState;

// The most ticks of a recording measured: as many as the longest scripted
// run (lab_options.h), some 80 MB of samples.
constexpr long kMaxRecordedPushTicks = 1000000;

class RecordedPush {
 public:
  RecordedPush() = default;
  ~RecordedPush();
  RecordedPush(const RecordedPush&) = delete;
  RecordedPush& operator=(const RecordedPush&) = delete;

  // Opens FILE and reads its start. Fails with a one-line reason when it
  // cannot be opened, its start is no recording's or cannot build a ball,
  // or it starts paused.
  Outcome open(const std::string& path);
  const RecordingStart& start() const { return start_; }

  // Runs the rest of the recording on the scene's ball, freshly built from
  // its configuration, and samples every tick as runPush does. Fails with the
  // reason at the first line that is no recording's, uses the studio's keys
  // of time (P, O, R) or a reload, passes kMaxRecordedPushTicks, or whose tick's hash
  // differs from the run's ball.
  Outcome run(SceneState& scene, const LatticeModes& modes, PushRun& run);

 private:
  std::string path_;
  std::FILE* in_ = nullptr;
  std::unique_ptr<RecordingReader> reader_;
  RecordingStart start_;
  std::uint64_t startHash_ = 0;
};
