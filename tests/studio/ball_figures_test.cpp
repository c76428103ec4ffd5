// BallFigures after each tick of a real ball under a real time control: what
// goes on the chart (the ticks that moved the ball, once each), what is only
// measured again (a paused ball retuned), a new ball's fresh chart, and the
// alarm raised at the tick whose figures show the break; on the sampler's
// thread and without one.
#include "studio/ball_figures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/input_event.h"
#include "core/scene_state.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "studio/studio_context.h"
#include "studio/time_control.h"
#include "tests/support/memory_log.h"
#include "tests/support/usable_reading.h"

namespace {

SphereConfig pushedConfig(float maxLengthFactor = 4.0f) {
  SphereConfig c;
  c.nz = 6;
  c.nxy = 7;
  c.forceDamp = 4.0f;  // a push strong enough to show in a few ticks
  c.maxLengthFactor = maxLengthFactor;
  return c;
}

class BallFiguresTest : public testing::TestWithParam<bool> {
 protected:
  void start(const SphereConfig& config) {
    scene.createCamera();
    scene.replaceSphere(makeSphere(config).ball);
    time = std::make_unique<TimeControl>(context, quivel_test::usable(config));
    applyEvent(scene.input, keyEvent(Key::Keypad6, true), *scene.sphere());  // held: a push a tick
  }
  // One pass of the studio's loop: the tick, the measure, the frame's take.
  void tick() {
    time->bringInOffer();
    time->runTick(0, 0);
    look();
  }
  void look() {
    figures.measure(*scene.sphere(), *time);
    figures.take(*time);
  }

  SceneState scene;
  quivel_test::MemoryLog log;
  const StudioContext context{scene, log.file()};
  std::unique_ptr<TimeControl> time;
  BallFigures figures{GetParam()};
};

TEST_P(BallFiguresTest, ChartsEachTickThatMovedTheBallOnce) {
  start(pushedConfig());
  for (int i = 0; i < 5; ++i) {
    tick();
  }
  ASSERT_EQ(figures.chart().size(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(figures.chart().at(i).tick, i + 1);
  }
  const SphereFigures now = measureFigures(*scene.sphere());
  EXPECT_EQ(figures.figures().kinetic, now.kinetic);
  EXPECT_EQ(figures.figures().elastic, now.elastic);
  look();  // no tick between: nothing new to chart
  time->togglePause();
  tick();  // paused: the ball stood still
  EXPECT_EQ(figures.chart().size(), 5);
}

// Paused, a retune changes the springs under a ball that stands: its
// figures are measured again, but it moved no tick, so the chart and the
// alarm see nothing of it.
TEST_P(BallFiguresTest, MeasuresAPausedRetuneWithoutChartingIt) {
  start(pushedConfig());
  for (int i = 0; i < 8; ++i) {
    tick();
  }
  time->togglePause();
  const double elastic = figures.figures().elastic;
  SphereConfig stiffer = pushedConfig();
  stiffer.ks *= 2.0f;
  time->offer(quivel_test::usable(stiffer));
  tick();
  EXPECT_EQ(figures.chart().size(), 8);
  EXPECT_NE(figures.figures().elastic, elastic);
  EXPECT_EQ(figures.figures().elastic, measureFigures(*scene.sphere()).elastic);
}

TEST_P(BallFiguresTest, ANewBallStartsTheChartAfresh) {
  start(pushedConfig());
  for (int i = 0; i < 4; ++i) {
    tick();
  }
  ASSERT_TRUE(time->reset());
  look();
  ASSERT_EQ(figures.chart().size(), 1);
  EXPECT_EQ(figures.chart().at(0).tick, 0);
  tick();
  EXPECT_EQ(figures.chart().size(), 2);
}

// A ball whose springs may stretch by a hundredth tears under the push: the
// first tick whose figures say so raises the alarm there, and pauses the
// ball at it.
TEST_P(BallFiguresTest, RaisesTheAlarmAtTheTickWhoseFiguresShowTheBreak) {
  start(pushedConfig(1.01f));
  long firstTorn = -1;
  for (int i = 0; i < 200 && time->alarmTick() < 0; ++i) {
    tick();
    if (firstTorn < 0 && figures.figures().fault != TickFault::kNone) {
      firstTorn = time->tick();
    }
  }
  ASSERT_GT(firstTorn, 0) << "the ball never tore";
  EXPECT_EQ(time->alarmTick(), firstTorn);
  EXPECT_TRUE(time->paused());
  EXPECT_EQ(figures.chart().at(figures.chart().size() - 1).tick, firstTorn);
}

INSTANTIATE_TEST_SUITE_P(OnItsThreadAndInline, BallFiguresTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("threaded") : std::string("inline");
                         });

}  // namespace
