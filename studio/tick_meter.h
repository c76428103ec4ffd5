// TickMeter: the panel's pace figures: the rate of the ticks that stepped
// the ball, and how long the last tick's update and the last frame took.
#pragma once

#include <deque>

class TickMeter {
 public:
  // A tick that stepped the ball began at `nowMs` (a millisecond clock, such
  // as SDL_GetTicks).
  void tickAt(unsigned nowMs);
  // The rate over the intervals between the ticks that began within the
  // second up to nowMs: their count over the time they span, in ticks a
  // second (ticks 51 ms apart give 19.6). 0 with fewer than two such ticks.
  double ticksPerSecond(unsigned nowMs);

  double stepMs = 0.0;   // the last update: step and steering
  double frameMs = 0.0;  // the last frame: the scene's draw and the overlay

 private:
  std::deque<unsigned> starts_;
};
