#include "studio/tick_pace.h"

void TickPace::setDivisor(int divisor) {
  for (int d : kDivisors) {
    if (d == divisor) {
      divisor_ = divisor;
    }
  }
}

void TickPace::stepPressed() {
  held_ = true;
  heldTicks_ = 0;
  ++queued_;
}

void TickPace::stepReleased() {
  held_ = false;
  heldTicks_ = 0;
}

TickPace::Step TickPace::next(bool paused) {
  if (held_) {
    ++heldTicks_;
  }
  if (!paused) {
    // Counted on from the last paced step, so a new divisor takes effect at
    // once: a tick that is already due under it steps now.
    if (++sinceStep_ < divisor_) {
      return Step::None;
    }
    sinceStep_ = 0;
    return Step::Paced;
  }
  sinceStep_ = kDivisors[kDivisorCount - 1];  // the first tick after a resume steps
  if (queued_ > 0) {
    --queued_;
    return Step::Queued;
  }
  // The press's own step came first; the repeat follows once the delay is over.
  return held_ && heldTicks_ > kRepeatDelayTicks ? Step::Held : Step::None;
}
