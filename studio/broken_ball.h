// BrokenBall: since which tick the ball has held non-finite positions or
// springs of non-finite length. The alarm is cleared by every reload and
// retune that takes effect, but a retune keeps the masses where they are:
// a ball of NaN stays broken under a stable setting, and the panel must go
// on saying so until a reset or a new lattice gives a whole ball again.
#pragma once

struct SphereFigures;

class BrokenBall {
 public:
  // The figures of the ball as `tick` left it, a measure of any tick (a
  // paused ball re-measured after a retune included).
  void look(long tick, const SphereFigures& figures);
  // The first tick of the break the ball is in, or -1 while it is whole.
  long since() const { return since_; }

 private:
  long since_ = -1;
};
