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
// Every action writes one line to the log as it takes effect.
#pragma once

#include <cstdio>
#include <string>

#include "studio/config_reading.h"
#include "studio/tick_pace.h"

class Scene;
class SoftSphere;
struct InputState;

class TimeControl {
 public:
  // The scene's sphere must be built from config, which is in force from now
  // on, and `input` must be the one whose steerables the scene registered.
  // The ball may be replaced later: scene.sphere and steerables[0] then point
  // at the new one and the old one is freed.
  TimeControl(Scene& scene, InputState& input, const ConfigReading& reading, std::FILE* log);

  bool paused() const { return paused_; }
  long tick() const { return tick_; }  // steps since the ball was built
  const SphereConfig& config() const { return inForce_.config; }
  const std::string& verdict() const { return inForce_.verdict; }
  // The reason the last reload was refused; empty once a reload succeeds.
  const std::string& refusal() const { return refusal_; }
  // The reading that the next tick brings in, if any.
  const ConfigReading* pendingOffer() const { return hasOffer_ ? &offered_ : nullptr; }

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
  // False, keeping the ball, when no fresh ball can be built (no memory).
  bool reset(bool quietly = false);
  // F5 or a changed file: takes effect at the next tick. A reading that is
  // not usable keeps the running ball and records its reason.
  void offer(const ConfigReading& reading);

  // Brings the offered reading in now, as the next tick would: true when
  // it was taken, false when there was none or it was refused.
  bool bringInOffer();

  // One tick of the loop, with the mouse motion (pixels) since the last one.
  // True when the ball stepped in it.
  bool runTick(int dx, int dy);
  // One tick of a recording, which holds only the ticks that stepped: the
  // ball steps, whatever the pause and the pace.
  void runRecordedTick(int dx, int dy);

 private:
  bool rebuild(const SphereConfig& config);

  Scene& scene_;
  InputState& input_;
  std::FILE* log_;
  ConfigReading inForce_;
  ConfigReading offered_;
  bool hasOffer_ = false;
  bool paused_ = false;
  TickPace pace_;
  long heldFrom_ = -1;  // the first tick a held O stepped, while it repeats
  long tick_ = 0;
  std::string refusal_;
};
