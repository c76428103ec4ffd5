// TimeControl: the studio's hold on the ball's time, without a window. It
// decides what each tick of the loop does (step and steer, steer the camera
// only, or nothing), rebuilds the ball on reset, and brings in a new
// configuration at the next tick, keeping the ball's motion where it can.
//
// States: running, or paused. Running, a tick is the scene's update: the
// sphere's step, then the steering of the controlled object. Paused, a tick
// steps nothing and gives the ball no push, but a controlled camera still
// flies and turns; O makes a tick a full update (tick_pace.h says which).
// In slow motion the ticks between two steps are such paused ticks.
//
// The alarm: after every tick that stepped the ball, its check
// (lab/tick_fault.h, the test quivel-lab's push run applies) comes to
// checkTick, and the first tick that broke the ball raises the alarm. The
// verdict then reads "unstable: seen at tick N (REASON)", one line goes to
// the log, and, unless the setting is off, the ball pauses at that tick so
// that it stands as it broke. A reset, a new ball and every reload or
// retune that takes effect clear it, and the verdict is the reading's again.
//
// Every action writes one line to the log as it takes effect.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "core/outcome.h"
#include "core/result.h"
#include "lab/tick_fault.h"
#include "studio/config_reading.h"
#include "studio/studio_context.h"
#include "studio/tick_pace.h"

class SoftSphere;

class TimeControl {
 public:
  // The context's scene and log are its owner's, who keeps them as long as
  // this. The scene's sphere must be built from reading's config, which is
  // in force from now on. The ball may be replaced later, always through
  // SceneState::replaceSphere.
  TimeControl(const StudioContext& context, const ConfigReading& reading);
  ~TimeControl();
  TimeControl(const TimeControl&) = delete;
  TimeControl& operator=(const TimeControl&) = delete;

  bool paused() const { return paused_; }
  long tick() const { return tick_; }  // steps since the ball was built
  const SphereConfig& config() const { return config_; }
  // The verdict of the configuration in force, or the alarm's once raised.
  const std::string& verdict() const { return alarmTick_ >= 0 ? alarmVerdict_ : verdict_; }
  // The tick the alarm was raised at, -1 while it is not; its reason in
  // quivel-lab's words ("springs past MLF 1.01", "positions non-finite").
  long alarmTick() const { return alarmTick_; }
  const std::string& alarmReason() const { return alarmReason_; }
  // Whether the alarm pauses the ball (on unless turned off).
  bool alarmPauses() const { return alarmPauses_; }
  void setAlarmPauses(bool pauses) { alarmPauses_ = pauses; }
  // Failed, with its reason, once a reload is refused (or a reset finds no
  // fresh ball); ok again once a reload is taken.
  const Outcome& lastReload() const { return lastReload_; }
  // The reading that the next tick brings in, or the reason it cannot be
  // used; null when none is offered.
  const Result<ConfigReading>* pendingOffer() const { return offered_ ? &*offered_ : nullptr; }

  // The slow-motion divisor: the ball steps at every divisor-th tick.
  int pace() const { return pace_.divisor(); }
  // Whether the ball steps now: running, or paused with O queued or held.
  bool stepping() const { return !paused_ || pace_.stepsWhilePaused(); }

  void togglePause();  // P
  // O pressed: while paused, one more full update at a coming tick (every
  // press counts); while running, a line says that O steps only while paused.
  void requestStep();
  void releaseStep();         // O let go: a held O stops repeating
  void setPace(int divisor);  // 6 7 8 9: 1, 1/2, 1/4, 1/8 of the tick rate
  // R: from now on the ball is, bit for bit, a ball freshly built from the
  // configuration in force; its views stay as the user set them. A single
  // step asked of the old ball is dropped.
  // Writes its line unless `quietly` (a recording's start says so itself).
  // Failed, keeping the ball, when no fresh ball can be built (no memory).
  Outcome reset(bool quietly = false);
  // F5 or a changed file: takes effect at the next tick (bringInOffer). A
  // reading that failed keeps the running ball and records its reason.
  // `ball`, when given, is the one the reading's verdict was formed on (a
  // fresh ball of its configuration): a new lattice takes it instead of
  // building its own. `origin` says what brought it, as the log names it:
  // empty for CONFIG, which the log calls a reload; "KS 0.3 from the
  // panel" for a value changed by hand.
  void offer(Result<ConfigReading> reading, std::unique_ptr<SoftSphere> ball = nullptr,
             std::string origin = std::string());
  // The verdict of the configuration in force, formed after start-up
  // (Studio's first check): taken only while no verdict is in force,
  // since any reading brought in since then came with its own. Changes
  // nothing else; true when taken.
  bool takeVerdict(const ConfigReading& reading);

  // Brings the offered reading in now: true when it was taken, false when
  // there was none or it was refused. The session calls it, in one place,
  // before the tick that the reading takes effect at (or where a replay
  // finds it), so that it records what it brought in.
  bool bringInOffer();

  // One tick of the loop, with the mouse motion (pixels) since the last one.
  // True when the ball stepped in it. An offer still pending is not the
  // tick's to bring in.
  bool runTick(int dx, int dy);
  // One tick of a recording, which holds only the ticks that stepped: the
  // ball steps, whatever the pause and the pace.
  void runRecordedTick(int dx, int dy);

  // The check of the ball as `tick` left it, a tick that stepped it. The
  // first fault raises the alarm, as the comment at the top says; true then.
  // A check of another tick than the one in force (the ball was replaced or
  // stepped since) is ignored, and so is any while the alarm stands.
  bool checkTick(long tick, TickFault fault);

 private:
  // The scene's ball becomes `fresh`, or a ball built from config when it is
  // null; failed, keeping the ball, with the reason (in lastReload_ too).
  Outcome rebuild(const SphereConfig& config, std::unique_ptr<SoftSphere> fresh = nullptr);
  // The offered reading taken in: the lattice rebuilt or the ball retuned,
  // with its line; failed, keeping the ball, when it cannot be built.
  Outcome takeIn(const ConfigReading& reading, std::unique_ptr<SoftSphere> built,
                 const std::string& origin);
  void clearAlarm();

  const StudioContext& context_;
  SphereConfig config_;  // in force
  std::string verdict_;  // of config_
  std::optional<Result<ConfigReading>> offered_;
  std::unique_ptr<SoftSphere> offeredBall_;
  std::string offeredOrigin_;
  bool paused_ = false;
  TickPace pace_;
  long heldFrom_ = -1;  // the first tick a held O stepped, while it repeats
  long tick_ = 0;
  Outcome lastReload_;
  long alarmTick_ = -1;
  std::string alarmReason_;
  std::string alarmVerdict_;
  bool alarmPauses_ = true;
};
