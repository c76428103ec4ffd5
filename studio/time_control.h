// TimeControl: the studio's hold on the ball's time, without a window. It
// decides what each tick of the loop does (step and steer, steer the camera
// only, or nothing), rebuilds the ball on reset, and brings in a new
// configuration at the next tick, keeping the ball's motion where it can.
//
// States: running, or paused. Running, a tick is the scene's update: the
// sphere's step, then the steering of the controlled object. Paused, a tick
// steps nothing and gives the ball no push, but a controlled camera still
// flies and turns; a requested single step makes that one tick a full update.
//
// Every action writes one line to the log as it takes effect.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "studio/config_reading.h"

class SceneState;
class SoftSphere;

class TimeControl {
 public:
  // The scene's sphere must be built from reading's config, which is in
  // force from now on. The ball may be replaced later, always through
  // SceneState::replaceSphere.
  TimeControl(SceneState& scene, const ConfigReading& reading, std::FILE* log);
  ~TimeControl();
  TimeControl(const TimeControl&) = delete;
  TimeControl& operator=(const TimeControl&) = delete;

  bool paused() const { return paused_; }
  long tick() const { return tick_; }  // steps since the ball was built
  const SphereConfig& config() const { return config_; }
  const std::string& verdict() const { return verdict_; }
  // The reason the last reload was refused; empty once a reload succeeds.
  const std::string& refusal() const { return refusal_; }
  // The reading that the next tick brings in, if any.
  const ConfigReading* pendingOffer() const { return hasOffer_ ? &offered_ : nullptr; }

  void togglePause();  // P
  void requestStep();  // O: one full update at the next tick; only while paused
  // R: from now on the ball is, bit for bit, a ball freshly built from the
  // configuration in force; its views stay as the user set them. A single
  // step asked of the old ball is dropped.
  // Writes its line unless `quietly` (a recording's start says so itself).
  // False, keeping the ball, when no fresh ball can be built (no memory).
  bool reset(bool quietly = false);
  // F5 or a changed file: takes effect at the next tick. A reading that is
  // not usable keeps the running ball and records its reason. `ball`, when
  // given, is the one the reading's verdict was formed on (a fresh ball of
  // its configuration): a new lattice takes it instead of building its own.
  void offer(const ConfigReading& reading, std::unique_ptr<SoftSphere> ball = nullptr);
  // The verdict of the configuration in force, formed after start-up
  // (ConfigReading::verdictOnly): taken only while no verdict is in force,
  // since any reading brought in since then came with its own. Changes
  // nothing else; true when taken.
  bool takeVerdict(const ConfigReading& reading);

  // One tick of the loop, with the mouse motion (pixels) since the last one.
  void runTick(int dx, int dy);

 private:
  void applyOffer();
  // The scene's ball becomes `fresh`, or a ball built from config when it is
  // null; false, keeping the ball, with the reason in refusal_.
  bool rebuild(const SphereConfig& config, std::unique_ptr<SoftSphere> fresh = nullptr);

  SceneState& scene_;
  std::FILE* log_;
  SphereConfig config_;  // in force
  std::string verdict_;  // of config_
  ConfigReading offered_;
  std::unique_ptr<SoftSphere> offeredBall_;
  bool hasOffer_ = false;
  bool paused_ = false;
  bool stepRequested_ = false;
  long tick_ = 0;
  std::string refusal_;
};
