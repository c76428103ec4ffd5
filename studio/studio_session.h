// StudioSession: the path every event and tick of the studio takes, shared
// by the live program and the tests, so that what is recorded is what ran.
// Events are recorded before they act and the ticks that stepped the ball
// after they run (a paused tick, or one that slow motion passes over, steps
// nothing and is not recorded); a reload is recorded as the configuration it
// brings, where it takes effect, since a replay must not read the file
// again.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "studio/session_recorder.h"
#include "studio/studio_keys.h"
#include "studio/time_control.h"

class Scene;
struct InputState;

class StudioSession {
 public:
  // As for TimeControl: the scene's sphere is built from reading's config.
  StudioSession(Scene& scene, InputState& input, const ConfigReading& reading, std::FILE* log);

  TimeControl& time() { return time_; }
  const TimeControl& time() const { return time_; }
  const SessionRecorder& recorder() const { return recorder_; }

  // What a key or button event does: recorded, then quivel's table, then the
  // studio's keys. The live program, whose shell runs quivel's table itself,
  // calls the two halves around it.
  StudioEventResult handleEvent(const InputEvent& event);
  void noteEvent(const InputEvent& event);
  StudioAction studioKeys(const InputEvent& event);
  void offer(const ConfigReading& reading);
  // One tick of the loop; true when the ball stepped in it.
  bool tick(int dx, int dy);

  // F9. Starting resets the ball as R does, seeds rand() with `seed` and
  // writes the start with the keys held now; stopping ends the file.
  // Either way one line goes to the log.
  void toggleRecording(unsigned seed, const std::vector<Key>& heldKeys);
  // Where recordings go; empty (the default) is the working directory.
  void setOutputFolder(const std::string& folder) { outDir_ = folder; }

 private:
  Scene& scene_;
  InputState& input_;
  std::FILE* log_;
  TimeControl time_;
  SessionRecorder recorder_;
  std::string outDir_;
};
