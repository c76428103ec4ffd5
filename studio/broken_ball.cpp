#include "studio/broken_ball.h"

#include "lab/sphere_figures.h"

void BrokenBall::look(long tick, const SphereFigures& figures) {
  const bool broken = figures.fault == TickFault::kNotFinite || figures.nonFiniteStretch > 0;
  if (!broken) {
    since_ = -1;
  } else if (since_ < 0 || tick < since_) {
    since_ = tick;  // a tick before the break began: a new ball broke afresh
  }
}
