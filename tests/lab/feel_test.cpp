// The feel figures: swing counting, period and settle time on a series whose
// answers are known, and the period measured on real runs against the period
// the measured mode's roots predict.
#include "lab/feel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/scene_state.h"
#include "lab/lattice_modes.h"
#include "lab/push_run.h"
#include "lab/stability.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"

namespace {

// A wobble of period 21.3 ticks that halves every half period, starting at
// its peak on the last push tick 5; kinetic energy peaking at tick 10 and
// falling by e^-0.05 a tick.
PushRun syntheticRun(int ticks) {
  PushRun run;
  run.lastPushTick = 5;
  const double period = 21.3;
  const double perTick = std::log(0.5) / (period / 2);
  for (int t = 1; t <= ticks; ++t) {
    TickSample s;
    s.tick = t;
    s.pushed = t >= 2 && t <= 5;
    const double since = t - 5;
    s.wobble = t < 5 ? 0.1 * t : std::exp(perTick * since) * std::cos(2 * M_PI * since / period);
    s.kinetic = t <= 10 ? 0.1 * t : std::exp(-0.05 * (t - 10));
    s.maxStretch = 1.0 + 0.01 * (t == 7);
    s.overStretched = t == 7 ? 3 : 0;
    run.ticks.push_back(s);
  }
  return run;
}

TEST(LabFeelMetricsTest, KnownSeriesGivesItsSwingsPeriodAndSettleTime) {
  const FeelMetrics f = measureFeel(syntheticRun(400), 0.5, 0.075, 0.09, 0.95);
  // Lobe peaks 1, 1/2, 1/4, 1/8, 1/16 stay above 5 % of the first; 1/32 not.
  EXPECT_EQ(f.swings, 5);
  ASSERT_TRUE(f.periodMeasured);
  EXPECT_NEAR(f.periodTicks, 21.3, 0.1);
  EXPECT_NEAR(f.firstPeak, 1.0, 1e-12);
  // e^-0.05 (t - 10) >= 0.01 up to t - 10 = 92.
  EXPECT_TRUE(f.settled);
  EXPECT_EQ(f.settleTick, 102);
  EXPECT_DOUBLE_EQ(f.maxStretch, 1.01);
  EXPECT_EQ(f.maxStretchTick, 7);
  EXPECT_EQ(f.overStretchedSpringTicks, 3);
  EXPECT_TRUE(f.finite);
}

TEST(LabFeelMetricsTest, RunEndingAboveTheLineOrWithNaNsHasNotSettled) {
  // Ends at tick 60, where the energy is still e^-2.5 of its peak.
  EXPECT_FALSE(measureFeel(syntheticRun(60), 0.5, 0.075, 0.09, 0.95).settled);
  PushRun blown = syntheticRun(400);
  blown.ticks[300].fault = TickFault::kNotFinite;
  blown.ticks[300].kinetic = NAN;
  const FeelMetrics f = measureFeel(blown, 0.5, 0.075, 0.09, 0.95);
  EXPECT_FALSE(f.settled);
  EXPECT_FALSE(f.finite);
}

struct SpringSetting {
  float ks, kd, drag;
};

class LabPeriodTest : public ::testing::TestWithParam<SpringSetting> {};

TEST_P(LabPeriodTest, MeasuredPeriodMatchesTheExcitedModesRoots) {
  const SpringSetting& s = GetParam();
  SphereConfig config;
  config.ks = s.ks;
  config.kd = s.kd;
  config.drag = s.drag;
  SceneState scene;
  scene.replaceSphere(makeSphere(config).ball);
  const SoftSphere& sphere = *scene.sphere();
  const LatticeModes modes(sphere);
  const double ks = sphere.spring(0).ks, kd = sphere.spring(0).kd;
  ASSERT_TRUE(
      stabilityMargin(modes.largestModeValue(), modes.pointMass(), ks, kd, s.drag, 0.5).stable);

  const PushRun run = runPush(scene, modes, PushScript());
  const FeelMetrics f = measureFeel(run, modes.pointMass(), ks, kd, s.drag);
  ASSERT_TRUE(f.excitedRoots.oscillates);
  ASSERT_TRUE(f.periodMeasured);
  EXPECT_GE(f.swings, 3);
  EXPECT_NEAR(f.periodTicks, f.excitedRoots.periodTicks, 0.06 * f.excitedRoots.periodTicks)
      << "excited mode c " << f.excitedModeValue;
}

// The shipped ball, stiffer ones with more and less drag, and one close to
// the stiffness bound: settings whose push rings one low mode. (Much softer
// balls, KS below about 0.1, beat two low modes against each other, and the
// wobble's crossings then wander by some 10 % around either mode's period.)
INSTANTIATE_TEST_SUITE_P(DefaultBall, LabPeriodTest,
                         ::testing::Values(SpringSetting{0.15f, 0.18f, 0.95f},
                                           SpringSetting{0.3f, 0.35f, 0.9f},
                                           SpringSetting{0.25f, 0.3f, 0.95f},
                                           SpringSetting{0.15f, 0.25f, 0.98f},
                                           SpringSetting{0.17f, 0.18f, 0.95f}));

}  // namespace
