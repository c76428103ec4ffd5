// StudioSession: the path every event and tick of the studio takes: the
// live program, its replay and the tests all drive it, so that what is
// recorded is what ran and what is tested is what runs. Events are recorded
// before they act and the ticks that stepped the ball after they run (a
// paused tick, or one that slow motion passes over, steps nothing and is not
// recorded); a reload is recorded as the configuration it brings, where it
// takes effect, since a replay must not read the file again.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/pick_ray.h"
#include "math/camera.h"
#include "recording/recording.h"
#include "sim/sphere_grab.h"
#include "studio/session_recorder.h"
#include "studio/studio_context.h"
#include "studio/studio_keys.h"
#include "studio/time_control.h"

class SoftSphere;

class StudioSession {
 public:
  // As for TimeControl: the context is its owner's, and the scene's sphere
  // is built from reading's config.
  StudioSession(const StudioContext& context, const ConfigReading& reading);

  TimeControl& time() { return time_; }
  const TimeControl& time() const { return time_; }
  const SessionRecorder& recorder() const { return recorder_; }

  // What a key or button event does: recorded, then quivel's table, then the
  // studio's keys. What it asks beyond that (quivel's quit and full screen,
  // the studio's panel, reload, recording and picture) is the caller's to
  // carry out; a replay leaves it.
  StudioEventResult handleEvent(const InputEvent& event);
  // A configuration for the next tick (or the reason it cannot be used),
  // offered to time with the ball its verdict was formed on, if any, and
  // what brought it (TimeControl::offer); recorded at the tick that takes
  // it.
  void offer(Result<ConfigReading> reading, std::unique_ptr<SoftSphere> ball = nullptr,
             std::string origin = std::string());
  // One tick of the loop with its mouse motion (pixels), then recorded if
  // it stepped the ball; true when it did.
  bool tick(int dx, int dy);
  // A recording's tick and reload, for its replay: a recording holds only
  // the ticks that stepped the ball, so the tick steps whatever the pause
  // and the pace, and the reload takes effect where it stands. The tick is
  // checked for the alarm as the live studio checks it, from the ball
  // itself (the replay measures no figures), so the replay raises it at the
  // same tick; its pause changes no tick that the replay runs.
  void tickRecorded(int dx, int dy);
  void offerRecorded(Result<ConfigReading> reading);

  // F9 and Shift+F9. Starting seeds rand() with `seed` and writes the
  // start: from the ball as it stands (`fromState`, its whole state in the
  // file), or after resetting it as R does. Stopping ends the file. Either
  // way one line goes to the log.
  void toggleRecording(unsigned seed, bool fromState = true);
  // Where recordings go; empty (the default) is the working directory.
  void setOutputFolder(const std::string& folder) { outDir_ = folder; }

  // The grabs (the scene's GrabSet), through the path that records them:
  // `pointer` (the mouse is 0) takes the mass its ray meets, seen from
  // `camera`, and moves its target; letting go of one or all (Escape)
  // follows. Each taking and letting go writes one line ("grabbed mass N at
  // tick T", "let go of mass N at tick T", T the ticks the ball has run),
  // and so does a grab that a reset or a new ball lets go. The targets are
  // recorded with every tick that pulls with them. True when a grab was
  // taken, moved or let go.
  bool grab(int pointer, const Camera& camera, const PickRay& ray);
  bool drag(int pointer, const PickRay& ray);
  bool letGo(int pointer);
  bool letGoAll();
  // The grab's spring from the next tick on (the panel's sliders, CONFIG's
  // GRABK and GRABD), recorded when it changes.
  void setGrabSpring(const GrabSpring& spring);
  const GrabSpring& grabSpring() const;
  // A recording's grabspring, grab, pull or letgo line, for its replay;
  // false, changing nothing, when its mass is none of the ball's outer shell.
  bool playGrab(const RecordingItem& item);

 private:
  // Writes the lines of every grab taken or let go since the last look.
  void noteGrabs();
  // The one place a pending reading comes in: before a live tick, or where
  // a replay finds it. Recorded when taken.
  void bringIn();

  const StudioContext& context_;
  TimeControl time_;
  SessionRecorder recorder_;
  std::string outDir_;
  SphereGrab noted_[kMaxGrabs];  // the slots as the log last told them
};
