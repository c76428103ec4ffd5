#include "studio/ball_figures.h"

#include "studio/time_control.h"

void BallFigures::measure(const SoftSphere& ball, TimeControl& time) {
  if (&ball != chartedBall_ || time.tick() < chartedTick_) {
    chart_.clear();  // a new ball's chart starts afresh
  }
  const bool moved = &ball != chartedBall_ || time.tick() != chartedTick_;
  if (!moved && (!time.paused() || sameValues(time.config(), measuredConfig_))) {
    return;
  }
  measuredConfig_ = time.config();
  chartedBall_ = &ball;
  chartedTick_ = time.tick();
  // Paused, a reload may still retune the ball: its figures are measured
  // again, but go on the chart and to the alarm only when the ball moved.
  chartWaiting_ = moved;
  sampler_.begin(ball);
}

void BallFigures::take(TimeControl& time) {
  if (!sampler_.pending()) {
    return;
  }
  figures_ = sampler_.take();
  broken_.look(chartedTick_, figures_);
  if (!chartWaiting_) {
    return;
  }
  chartWaiting_ = false;
  chart_.add(figures_, chartedTick_);
  time.checkTick(chartedTick_, figures_.fault);
}
