// TickMeter: the panel's pace figures: ticks in the last second, and how
// long the last tick's update and the last frame took.
#pragma once

#include <deque>

class TickMeter {
 public:
  // A tick began at `nowMs` (a millisecond clock, such as SDL_GetTicks).
  void tickAt(unsigned nowMs);
  // Ticks that began within the second up to nowMs.
  double ticksPerSecond(unsigned nowMs);

  double stepMs = 0.0;   // the last update: step and steering
  double frameMs = 0.0;  // the last frame: the scene's draw and the overlay

 private:
  std::deque<unsigned> starts_;
};
