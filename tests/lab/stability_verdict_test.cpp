// The verdict on whole configurations: every setting that breaks the ball is
// named with its own reason, the run's outcome can only make a verdict worse,
// and every KS or KD range offered really holds when the ball is built with
// a value from inside it and pushed.
#include "lab/stability_verdict.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/scene_state.h"
#include "lab/feel.h"
#include "lab/lattice_modes.h"
#include "lab/push_run.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "tests/support/analyse_config.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Setting {
  float fd = 100.0f, ks = 0.15f, kd = 0.18f, mlf = 4.0f, drag = 0.95f;
};

SphereConfig configOf(const Setting& s) {
  SphereConfig c;
  c.forceDamp = s.fd;
  c.ks = s.ks;
  c.kd = s.kd;
  c.maxLengthFactor = s.mlf;
  c.drag = s.drag;
  return c;
}

// The push quivel-lab runs, on a ball built from `config`; the verdict with
// the run's outcome folded in.
struct Pushed {
  StabilityVerdict verdict;
  FeelMetrics feel;
};

Pushed pushBall(const SphereConfig& config, int freeTicks) {
  SceneState scene;
  scene.replaceSphere(makeSphere(config).ball);
  const LatticeModes modes(*scene.sphere());
  Pushed p;
  p.verdict = analyseLattice(config, *scene.sphere(), modes);
  PushScript script;
  script.freeTicks = freeTicks;
  const PushRun run = runPush(scene, modes, script);
  const StabilityMargin& m = p.verdict.margin;
  p.feel = measureFeel(run, m.mass, m.ks, m.kd, config.drag);
  foldRunOutcome(p.verdict, p.feel);
  return p;
}

struct BrokenCase {
  const char* name;
  Setting setting;
  VerdictReason reason;
  const char* why;  // text the reason must hold
  bool ksOffered, kdOffered;
};

// KS 0.15 with KD 0.15 looks safe by the old rule of thumb (KD at least KS)
// but grows after some 2200 ticks at DRAG 0.95.
const BrokenCase kBrokenCases[] = {
    {"FdZero", {0.0f}, VerdictReason::kNoForceDamp, "FD 0", false, false},
    {"FdNaN", {kNaN}, VerdictReason::kNotFinite, "FD nan", false, false},
    {"FdInfinite", {kInf}, VerdictReason::kNotFinite, "FD inf", false, false},
    {"MlfOne", {100, 0.15f, 0.18f, 1.0f}, VerdictReason::kMaxLengthAtRest, "MLF 1", false, false},
    {"MlfHalf",
     {100, 0.15f, 0.18f, 0.5f},
     VerdictReason::kMaxLengthAtRest,
     "MLF 0.5",
     false,
     false},
    {"DragOne",
     {100, 0.15f, 0.18f, 4, 1.0f},
     VerdictReason::kDragKeepsMotion,
     "DRAG 1",
     false,
     false},
    {"DragAboveOne",
     {100, 0.15f, 0.18f, 4, 1.01f},
     VerdictReason::kDragKeepsMotion,
     "DRAG 1.01",
     false,
     false},
    {"DragZero",
     {100, 0.15f, 0.18f, 4, 0.0f},
     VerdictReason::kDragStopsMotion,
     "DRAG 0",
     false,
     false},
    {"DragNegative",
     {100, 0.15f, 0.18f, 4, -0.5f},
     VerdictReason::kDragStopsMotion,
     "DRAG -0.5",
     false,
     false},
    {"KsZero", {100, 0.0f}, VerdictReason::kNoStiffness, "KS must be above 0", true, false},
    {"KsNegative", {100, -1.0f}, VerdictReason::kNoStiffness, "KS must be above 0", true, false},
    {"KsZeroAndKdNegative", {100, 0.0f, -0.1f}, VerdictReason::kNoStiffness, "KS", false, false},
    {"KdNegative", {100, 0.15f, -0.1f}, VerdictReason::kNegativeDamping, "KD", false, true},
    {"KsNaNOnly", {100, kNaN}, VerdictReason::kNotFinite, "KS nan", false, false},
    {"AllNaN",
     {kNaN, kNaN, kNaN, kNaN, kNaN},
     VerdictReason::kNotFinite,
     "FD nan, KS nan, KD nan, MLF nan, DRAG nan",
     false,
     false},
    {"TooStiff", {100, 0.19f}, VerdictReason::kStiffnessBound, "stiffness bound", true, true},
    {"KdEqualToKs",
     {100, 0.15f, 0.15f},
     VerdictReason::kStiffnessBound,
     "stiffness bound",
     true,
     true},
    {"OverDamped", {100, 0.15f, 0.5f}, VerdictReason::kDampingBound, "damping bound", true, true},
    {"TooStiffAtLowDrag",
     {100, 0.4f, 0.18f, 4, 0.8f},
     VerdictReason::kStiffnessBound,
     "stiffness bound",
     true,
     true},
};

class LabBrokenSettingTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(LabBrokenSettingTest, NamedWithItsOwnReasonAndOnlyHelpfulRanges) {
  const BrokenCase& c = GetParam();
  const StabilityVerdict v = analyseConfig(configOf(c.setting));
  ASSERT_TRUE(v.usable()) << v.buildError;
  EXPECT_FALSE(v.stable());
  EXPECT_EQ(v.reason, c.reason) << v.why;
  EXPECT_NE(v.why.find(c.why), std::string::npos) << v.why;
  const std::string line = verdictLine(v);
  EXPECT_EQ(line.rfind("unstable: ", 0), 0u) << line;
  EXPECT_NE(line.find("stiffness ratio"), std::string::npos) << line;
  EXPECT_EQ(!v.ksRange.empty(), c.ksOffered);
  EXPECT_EQ(!v.kdRange.empty(), c.kdOffered);
  // A range never holds the value that broke the ball.
  if (!v.ksRange.empty()) {
    EXPECT_FALSE(v.ksRange.low < c.setting.ks && c.setting.ks < v.ksRange.high);
  }
  if (!v.kdRange.empty()) {
    EXPECT_FALSE(v.kdRange.low < c.setting.kd && c.setting.kd < v.kdRange.high);
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, LabBrokenSettingTest, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LabStabilityVerdictTest, ShippedBallIsStableWithBothRatios) {
  const StabilityVerdict v = analyseConfig(SphereConfig());
  ASSERT_TRUE(v.stable()) << v.why;
  EXPECT_EQ(verdictLine(v), "stable (stiffness ratio 0.846, damping ratio 0.538)");
  EXPECT_EQ(v.massCount, 200);
  EXPECT_EQ(v.springCount, 760);
  EXPECT_TRUE(v.ksRange.empty());
  EXPECT_TRUE(v.kdRange.empty());
  // The largest mode swings and decays, as its roots say.
  EXPECT_TRUE(v.largestMode.oscillates);
  EXPECT_NEAR(v.largestMode.decayPerTick, 0.8839, 1e-4);
}

TEST(LabStabilityVerdictTest, LatticeThatCannotBeBuiltIsUnusable) {
  SphereConfig c;
  c.nz = 0;
  const StabilityVerdict v = analyseConfig(c);
  EXPECT_FALSE(v.usable());
  EXPECT_FALSE(v.stable());
  EXPECT_EQ(verdictLine(v).rfind("unusable: cannot build the lattice: NZ is 0", 0), 0u)
      << verdictLine(v);
}

// Settings whose springs hold, where the push itself breaks the ball.
struct RunCase {
  const char* name;
  Setting setting;
  VerdictReason reason;
  int firstTick;  // where the run's trouble starts
};

const RunCase kRunCases[] = {
    // A 0.5 % stretch allowance: the push's 2.4 % passes it at once.
    {"ShortMaxLength", {100, 0.15f, 0.18f, 1.005f}, VerdictReason::kRunOverStretched, 5},
    // A push ten billion billion times as hard tears the ball apart.
    {"HugePush", {1e-20f}, VerdictReason::kRunNotFinite, 0},
};

class LabRunOutcomeTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(LabRunOutcomeTest, RunThatBreaksTheBallIsNeverStable) {
  const RunCase& c = GetParam();
  const SphereConfig config = configOf(c.setting);
  ASSERT_TRUE(analyseConfig(config).stable()) << "the springs alone hold";
  const Pushed p = pushBall(config, 2000);
  EXPECT_EQ(p.verdict.reason, c.reason) << p.verdict.why;
  EXPECT_GT(p.verdict.runTick, 0);
  if (c.firstTick > 0) {
    EXPECT_EQ(p.verdict.runTick, c.firstTick);
  }
  EXPECT_NE(verdictLine(p.verdict).find("tick " + std::to_string(p.verdict.runTick)),
            std::string::npos)
      << verdictLine(p.verdict);
}

INSTANTIATE_TEST_SUITE_P(Runs, LabRunOutcomeTest, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LabRunOutcomeFoldTest, UnstableVerdictKeepsItsFirstReason) {
  StabilityVerdict v = analyseConfig(configOf({100, 0.19f}));
  FeelMetrics feel;
  feel.finite = false;
  feel.firstNonFiniteTick = 600;
  foldRunOutcome(v, feel);
  EXPECT_EQ(v.reason, VerdictReason::kStiffnessBound);
  EXPECT_EQ(v.runTick, 0);
}

// Every offered range, at a quarter, half and three quarters of its width:
// the verdict must be stable, and the pushed ball must stay finite, keep
// every spring under MLF and come to rest.
TEST_P(LabBrokenSettingTest, OfferedRangesHoldInSimulation) {
  const BrokenCase& c = GetParam();
  const StabilityVerdict v = analyseConfig(configOf(c.setting));
  for (const bool ks : {true, false}) {
    const ValueRange& range = ks ? v.ksRange : v.kdRange;
    if (range.empty()) {
      continue;
    }
    for (const double at : {0.25, 0.5, 0.75}) {
      Setting s = c.setting;
      (ks ? s.ks : s.kd) = float(range.low + at * (range.high - range.low));
      const Pushed p = pushBall(configOf(s), 3000);
      const std::string what = std::string(ks ? "KS " : "KD ") + std::to_string(ks ? s.ks : s.kd);
      EXPECT_TRUE(p.verdict.stable()) << what << ": " << verdictLine(p.verdict);
      EXPECT_TRUE(p.feel.finite) << what;
      EXPECT_EQ(p.feel.overStretchedSpringTicks, 0) << what;
      EXPECT_TRUE(p.feel.settled) << what;
    }
  }
}

}  // namespace
