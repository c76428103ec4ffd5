// FiguresSampler measures the ball on its one thread between begin() and
// take(): what it hands back must be measureFigures of the ball as begin()
// saw it, on that thread or, without one, on the caller's at take(), and a sampler
// must keep one thread however many ticks it measures.
#include "studio/figures_sampler.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <memory>
#include <string>

#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "sim/sphere_push.h"

namespace {

// The threads of this process, from /proc.
int threadCount() {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) {
    return -1;
  }
  int count = 0;
  while (const dirent* entry = readdir(tasks)) {
    count += entry->d_name[0] != '.' ? 1 : 0;
  }
  closedir(tasks);
  return count;
}

void expectSameFigures(const SphereFigures& a, const SphereFigures& b) {
  EXPECT_EQ(a.massCount, b.massCount);
  EXPECT_EQ(a.springCount, b.springCount);
  EXPECT_EQ(a.kinetic, b.kinetic);
  EXPECT_EQ(a.elastic, b.elastic);
  EXPECT_EQ(a.maxStretch, b.maxStretch);
  EXPECT_EQ(a.minStretch, b.minStretch);
  EXPECT_EQ(a.overStretched, b.overStretched);
}

class FiguresSamplerTest : public testing::TestWithParam<bool> {};

TEST_P(FiguresSamplerTest, EachTickHandsBackTheFiguresOfTheBallBeginSaw) {
  SphereConfig config{24, 24};
  config.maxLengthFactor = 1.2f;  // the push tears springs: the figures change every tick
  auto ball = makeSphere(config).ball;
  FiguresSampler sampler(GetParam());
  ASSERT_EQ(sampler.threaded(), GetParam());
  const int threadsAtStart = threadCount();
  int tornTicks = 0;
  for (int tick = 0; tick < 60; ++tick) {
    ball->move(0.0f, kPushStep, 0.0f);
    ball->step();
    sampler.begin(*ball);
    EXPECT_TRUE(sampler.pending());
    EXPECT_EQ(threadCount(), threadsAtStart) << "a thread came and went at tick " << tick;
    const SphereFigures figures = sampler.take();
    EXPECT_FALSE(sampler.pending());
    expectSameFigures(figures, measureFigures(*ball));
    tornTicks += figures.overStretched > 0 ? 1 : 0;
  }
  EXPECT_GT(tornTicks, 0) << "the ball never tore: its figures hardly changed";
}

INSTANTIATE_TEST_SUITE_P(OnItsThreadAndInline, FiguresSamplerTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("threaded") : std::string("inline");
                         });

// A second begin() before take() waits for the first measurement, and take()
// then gives the second ball's figures; a sampler going with a measurement
// under way waits for it (a sanitizer build sees the ball read after it went
// if not).
TEST(FiguresSamplerOrderTest, ASecondBeginReplacesTheFirstAndTheEndWaits) {
  auto small = makeSphere(SphereConfig{6, 6}).ball;
  auto large = makeSphere(SphereConfig{60, 60}).ball;
  {
    FiguresSampler sampler;
    sampler.begin(*small);
    sampler.begin(*large);
    const SphereFigures figures = sampler.take();
    EXPECT_EQ(figures.massCount, large->massCount);
    sampler.begin(*large);
  }  // the destructor waits for the measurement of `large`
  large.reset();
}

}  // namespace
