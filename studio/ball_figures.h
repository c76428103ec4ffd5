// BallFigures: the figures of the ball as each tick leaves it, for the
// panel, the chart and the alarm. After a tick, measure() has the sampler
// measure the ball (on the sampler's thread, while the scene draws the
// frame, which only reads the masses and springs too) when the tick moved
// it, or again when a paused ball took new values; take() hands them in
// before anything can step or replace the ball again. The figures of a tick
// that moved the ball go on the chart and are that tick's check for the
// alarm (lab/tick_fault.h, measured anyway, so the check adds nothing to the
// frame's thread), which then pauses the ball at the very tick that broke
// it. A new ball's chart starts afresh. On a large lattice the sums cost
// about as much as the step.
#pragma once

#include "lab/sphere_figures.h"
#include "sim/sphere_config.h"
#include "studio/broken_ball.h"
#include "studio/chart_history.h"
#include "studio/figures_sampler.h"

class SoftSphere;
class TimeControl;

class BallFigures {
 public:
  // Without threads (the page), take() measures on the calling thread,
  // once the frame is drawn.
  explicit BallFigures(bool threaded = true) : sampler_(threaded) {}

  // After a tick: `ball` as `time` has it now. The ball must stay as it is
  // until take().
  void measure(const SoftSphere& ball, TimeControl& time);
  // The figures measure() began, taken in once they are measured: onto the
  // chart and to `time`'s alarm when the tick moved the ball. Does nothing
  // when none are under way, so it may be called whenever the ball is about
  // to change.
  void take(TimeControl& time);

  // The figures last taken.
  const SphereFigures& figures() const { return figures_; }
  const ChartHistory& chart() const { return chart_; }
  void clearChart() { chart_.clear(); }
  // The first tick of the break the ball is in, or -1 while it is whole.
  long brokenSince() const { return broken_.since(); }

 private:
  SphereFigures figures_;
  FiguresSampler sampler_;
  BrokenBall broken_;  // from every measure of the figures, paused or not
  ChartHistory chart_;
  bool chartWaiting_ = false;  // the figures being measured go on the chart and to the alarm
  long chartedTick_ = -1;
  const SoftSphere* chartedBall_ = nullptr;
  SphereConfig measuredConfig_;  // the one in force when the figures were measured
};
