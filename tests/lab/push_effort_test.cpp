// A push run measured for its feel alone (PushEffort::feelOnly) skips what
// measureFeel does not read, forms the rest on a team, and ends once every
// mass is NaN. Its feel must be the full run's to the bit, whatever the
// team: the report quivel-lab prints comes from it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "core/scene_state.h"
#include "lab/feel.h"
#include "lab/lattice_modes.h"
#include "lab/push_run.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "sim/worker_team.h"

namespace {

struct EffortCase {
  const char* name;
  SphereConfig config;
  bool blowsUp;  // every mass NaN well before the script's end
};

void PrintTo(const EffortCase& c, std::ostream* out) {
  *out << c.name;
}

SphereConfig setting(int k, float kd, float mlf, int stmm) {
  SphereConfig c{k, k};
  c.kd = kd;
  c.maxLengthFactor = mlf;
  c.stretchedToMaxMode = stmm;
  return c;
}

// Stable and swinging (the mode window closes); torn every tick with STMM
// 1's draws; damped past its bound, so it flips, tears and turns NaN.
const EffortCase kCases[] = {
    {"stable_swinging", setting(10, 0.18f, 4.0f, 2), false},
    {"torn_with_draws", setting(12, 0.18f, 1.02f, 1), false},
    {"overdamped_blows_up", setting(12, 0.9f, 4.0f, 2), true},
};

std::uint64_t bits(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

struct Measured {
  FeelMetrics feel;
  std::size_t ticks = 0;
  PushRun run;
};

Measured measure(const SphereConfig& config, const PushEffort& effort,
                 const std::function<bool()>& keepGoing = {}) {
  SceneState scene;
  scene.replaceSphere(makeSphere(config).ball);
  const LatticeModes modes(*scene.sphere());
  const double ks = scene.sphere()->spring(0).ks, kd = scene.sphere()->spring(0).kd;
  std::srand(7u);  // STMM 1 draws
  PushScript script;
  script.freeTicks = 600;
  const PushRun run = runPush(scene, modes, script, keepGoing, effort);
  return {measureFeel(run, modes.pointMass(), ks, kd, config.drag), run.ticks.size(), run};
}

// Every tick a run measured for its feel alone keeps holds what the full
// run's does, bit for bit, in each figure measureFeel reads: on a threaded
// step the figures of a tick are formed during the next two ticks' steps,
// and a figure formed from the wrong tick's positions or velocities shows
// here before it moves the feel. The mode figures match where formed (the
// full run's own NaNs included), and are dropped only once, for good.
void expectSameTicks(const PushRun& full, const PushRun& quick) {
  ASSERT_LE(quick.ticks.size(), full.ticks.size());
  EXPECT_EQ(quick.lastPushTick, full.lastPushTick);
  bool modesDropped = false;
  for (std::size_t i = 0; i < quick.ticks.size(); ++i) {
    const TickSample& a = full.ticks[i];
    const TickSample& b = quick.ticks[i];
    SCOPED_TRACE("tick " + std::to_string(a.tick));
    ASSERT_EQ(a.tick, b.tick);
    EXPECT_EQ(a.pushed, b.pushed);
    EXPECT_EQ(bits(a.kinetic), bits(b.kinetic));
    EXPECT_EQ(bits(a.maxStretch), bits(b.maxStretch));
    EXPECT_EQ(a.overStretched, b.overStretched);
    EXPECT_EQ(bits(a.wobble), bits(b.wobble));
    EXPECT_EQ(a.fault, b.fault);
    const bool dropped = bits(b.modeStiffness) == bits(NAN) && bits(b.modeInertia) == bits(NAN);
    if (dropped && bits(a.modeStiffness) != bits(NAN)) {
      modesDropped = true;
    } else {
      EXPECT_FALSE(modesDropped) << "mode figures formed again after they were dropped";
      EXPECT_EQ(bits(a.modeStiffness), bits(b.modeStiffness));
      EXPECT_EQ(bits(a.modeInertia), bits(b.modeInertia));
    }
  }
}

class PushEffortTest : public testing::TestWithParam<EffortCase> {};

TEST_P(PushEffortTest, FeelOnlyOnAnyTeamGivesTheFullRunsFeel) {
  const EffortCase& c = GetParam();
  const Measured full = measure(c.config, PushEffort());
  for (int threads : {1, 2, 3}) {
    WorkerTeam team(threads);
    PushEffort effort;
    effort.team = &team;
    effort.feelOnly = true;
    const Measured quick = measure(c.config, effort);
    SCOPED_TRACE("on " + std::to_string(threads) + " threads");
    const FeelMetrics& a = full.feel;
    const FeelMetrics& b = quick.feel;
    EXPECT_EQ(bits(a.excitedModeValue), bits(b.excitedModeValue));
    EXPECT_EQ(a.periodMeasured, b.periodMeasured);
    EXPECT_EQ(bits(a.periodTicks), bits(b.periodTicks));
    EXPECT_EQ(a.swings, b.swings);
    EXPECT_EQ(bits(a.firstPeak), bits(b.firstPeak));
    EXPECT_EQ(a.settled, b.settled);
    EXPECT_EQ(a.settleTick, b.settleTick);
    EXPECT_EQ(bits(a.peakKinetic), bits(b.peakKinetic));
    EXPECT_EQ(bits(a.maxStretch), bits(b.maxStretch));
    EXPECT_EQ(a.maxStretchTick, b.maxStretchTick);
    EXPECT_EQ(a.overStretchedSpringTicks, b.overStretchedSpringTicks);
    EXPECT_EQ(a.firstOverStretchTick, b.firstOverStretchTick);
    EXPECT_EQ(a.finite, b.finite);
    EXPECT_EQ(a.firstNonFiniteTick, b.firstNonFiniteTick);
    expectSameTicks(full.run, quick.run);
    if (c.blowsUp) {
      EXPECT_FALSE(a.finite) << "the case never blew up: it tests no early end";
      EXPECT_LT(quick.ticks, full.ticks) << "the run went on past every mass turning NaN";
    } else {
      EXPECT_EQ(quick.ticks, full.ticks);
    }
  }
  if (std::string(c.name) == "torn_with_draws") {
    EXPECT_GT(full.feel.overStretchedSpringTicks, 0) << "nothing tore: the case tests nothing";
  }
}

// A run cancelled part way (a map's cancel) keeps every tick it stepped,
// the last two of which a threaded run had not yet formed when it stopped.
TEST(PushEffortCancelTest, ACancelledRunKeepsTheTicksItStepped) {
  const SphereConfig config = kCases[0].config;
  const Measured full = measure(config, PushEffort());
  WorkerTeam team(3);
  PushEffort effort;
  effort.team = &team;
  effort.feelOnly = true;
  int asked = 0;
  const Measured cut = measure(config, effort, [&asked] { return ++asked <= 57; });
  ASSERT_EQ(cut.ticks, 57u);
  expectSameTicks(full.run, cut.run);
}

INSTANTIATE_TEST_SUITE_P(Settings, PushEffortTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<EffortCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
