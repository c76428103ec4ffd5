// The default ball, built from the shipped quivel.cfg, must survive a held
// keypad key and come back to rest, wobbling on the way rather than stopping
// dead. The integrator behaves like explicit Euler (springs measure position,
// which lags nextPosition by a tick), so undamped modes grow: only KD and
// DRAG hold them, and past the limit the ball can buzz at a few percent of
// stretch without ever producing a NaN. Hence the energy and strain checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>

#include "core/config.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"

namespace {

constexpr int kPushTicks = 100;     // the key is held this long
constexpr int kSettleTicks = 3000;  // then released for this long
constexpr float kKeypadStep = 1.4f;

// Bounds for "back at rest". The push gives the ball a kinetic energy of
// about 4e-3; at rest rounding leaves about 1e-11.
constexpr double kRestEnergy = 1e-6;
constexpr double kRestStrain = 0.02;  // of each spring's rest length
// A swing counts when the watched spring passes through its rest length
// after reaching at least this strain.
constexpr double kSwingStrain = 0.001;

double strainOf(const Spring& s) {
  const double length = Vector3::subtract(s.massB->position, s.massA->position).length();
  return (length - s.restLength) / s.restLength;
}

double kineticEnergy(const SoftSphere& s) {
  double e = 0;
  for (int i = 0; i < s.massCount; ++i) {
    const Vector3& v = s.mass(i).velocity;
    e += 0.5 * s.mass(i).mass * (double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
  }
  return e;
}

bool allFinite(const SoftSphere& s) {
  for (int i = 0; i < s.massCount; ++i) {
    const Vector3& p = s.mass(i).position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      return false;
    }
  }
  return true;
}

struct PushAxis {
  const char* name;
  float right, up, forward;  // moveVelocity of the held key, along the sphere's own axes
  // Pressing ring 0 straight in towards the centre for more than about 30
  // ticks snaps the open polar cap through: it settles inverted, with ring 0
  // inside ring 1 and its springs 4 % short, a second equilibrium of the
  // lattice's geometry that no choice of KS, KD or DRAG removes. That push
  // must still come to rest without tearing anything.
  bool returnsToShape;
};

void PrintTo(const PushAxis& axis, std::ostream* os) {
  *os << axis.name;
}

class DefaultBallStability : public testing::TestWithParam<PushAxis> {
 protected:
  void SetUp() override {
    std::FILE* in = std::fopen(QUIVEL_DATA_DIR "/quivel.cfg", "r");
    ASSERT_NE(in, nullptr) << "the shipped quivel.cfg";
    config = readConfig(in).config;
    std::fclose(in);
    ASSERT_EQ(config.nz, 10);
    ASSERT_EQ(config.nxy, 10);
    testing::internal::CaptureStderr();
    sphere = makeSphere(config).ball;
    testing::internal::GetCapturedStderr();
    ASSERT_NE(sphere, nullptr);
  }

  SphereConfig config;
  std::unique_ptr<SoftSphere> sphere;
};

TEST_P(DefaultBallStability, HeldKeyThenReleaseComesBackToRestWithAWobble) {
  const PushAxis& axis = GetParam();
  SoftSphere& s = *sphere;

  // The tick as the scene runs it: the step first, then the steering of the
  // controlled sphere, which with no mouse motion is a move along its axes.
  for (int t = 0; t < kPushTicks; ++t) {
    s.step();
    s.move(axis.right, axis.up, axis.forward);
  }
  ASSERT_TRUE(allFinite(s)) << "while pushed";

  // Watch the spring that the push strained most.
  int watched = 0;
  for (int i = 1; i < s.springCount; ++i) {
    if (std::fabs(strainOf(s.spring(i))) > std::fabs(strainOf(s.spring(watched)))) {
      watched = i;
    }
  }
  const double releaseStrain = strainOf(s.spring(watched));
  EXPECT_GT(std::fabs(releaseStrain), 0.01) << "the push visibly deforms the ball";

  int swings = 0, firstSwing = -1, lastSwing = -1, lastRestless = 0;
  double previous = releaseStrain, peak = releaseStrain;
  for (int t = 1; t <= kSettleTicks; ++t) {
    s.step();
    ASSERT_TRUE(allFinite(s)) << "tick " << t << " after release";
    const double now = strainOf(s.spring(watched));
    if (std::fabs(now) > std::fabs(peak)) {
      peak = now;
    }
    if ((now > 0) != (previous > 0)) {
      if (std::fabs(peak) >= kSwingStrain) {
        ++swings;
        lastSwing = t;
        if (firstSwing < 0) {
          firstSwing = t;
        }
      }
      peak = now;
    }
    previous = now;
    if (kineticEnergy(s) >= kRestEnergy) {
      lastRestless = t;
    }
  }

  EXPECT_LT(kineticEnergy(s), kRestEnergy);
  EXPECT_LT(lastRestless, kSettleTicks / 2) << "and settle well within the run";
  double worst = 0;
  for (int i = 0; i < s.springCount; ++i) {
    worst = std::fmax(worst, std::fabs(strainOf(s.spring(i))));
    EXPECT_FALSE(s.spring(i).overStretched) << "spring " << i;
  }
  if (axis.returnsToShape) {
    EXPECT_LT(worst, kRestStrain) << "every spring back near its rest length";
    EXPECT_GE(swings, 3) << "the ball should wobble, not stop dead";
  } else {
    EXPECT_LT(worst, 0.05) << "held in the snapped-through shape, nothing torn";
  }

  const double halfPeriod = swings > 1 ? double(lastSwing - firstSwing) / (swings - 1) : 0;
  std::printf(
      "push %s: release strain %.4f, %d swings above %.1f%%, period about %.0f ticks, "
      "kinetic energy below %g after %d ticks, largest strain at the end %.4f\n",
      axis.name, releaseStrain, swings, kSwingStrain * 100, 2 * halfPeriod, kRestEnergy,
      lastRestless, worst);
}

INSTANTIATE_TEST_SUITE_P(Axes, DefaultBallStability,
                         testing::Values(PushAxis{"Right", kKeypadStep, 0, 0, true},
                                         PushAxis{"Up", 0, kKeypadStep, 0, true},
                                         PushAxis{"Forward", 0, 0, kKeypadStep, true},
                                         PushAxis{"Back", 0, 0, -kKeypadStep, false}),
                         [](const testing::TestParamInfo<PushAxis>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

namespace {

// A grab held on any outer mass with the default spring, its target pulled
// a fifth of the ball's radius outwards... or ten units along the view, as a
// drag of a hundred pixels does: the ball follows without tearing a spring
// or blowing up, and once let go it comes back to rest.
TEST(DefaultBallGrab, HeldOnAnyOuterMassThenLetGoComesBackToRest) {
  constexpr int kHeldTicks = 150;
  constexpr int kFreeTicks = 1500;
  const SphereConfig config;
  double worstHeld = 0.0;
  for (int mass = 0; mass < config.nz * config.nxy; ++mass) {
    auto s = makeSphere(config).ball;
    ASSERT_NE(s, nullptr);
    SphereGrabs grabs;  // the default GrabSpring
    const Vector3 outward = Vector3::subtract(s->mass(mass).position, s->centre);  // radius 10
    const Vector3 pull = mass % 2 == 0 ? Vector3::scale(outward, 0.2f) : Vector3(10.0f, 0, 0);
    grabs.slots[0] = {mass, Vector3::add(s->mass(mass).position, pull)};
    for (int t = 0; t < kHeldTicks; ++t) {
      s->step(&grabs);
      for (int i = 0; i < s->springCount; ++i) {
        ASSERT_FALSE(s->spring(i).overStretched) << "mass " << mass << ", tick " << t;
      }
    }
    ASSERT_TRUE(allFinite(*s)) << "mass " << mass;
    for (int i = 0; i < s->springCount; ++i) {
      worstHeld = std::fmax(worstHeld, std::fabs(strainOf(s->spring(i))));
    }
    const double heldEnergy = kineticEnergy(*s);
    EXPECT_GT(heldEnergy, 1e-4) << "mass " << mass << ": the grab moves the ball";
    grabs.releaseAll();
    for (int t = 0; t < kFreeTicks; ++t) {
      s->step(&grabs);
    }
    EXPECT_LT(kineticEnergy(*s), kRestEnergy) << "mass " << mass;
  }
  std::printf("grab held on each outer mass: largest strain while held %.4f\n", worstHeld);
  EXPECT_LT(worstHeld, 1.0) << "no spring stretched to twice its rest length";
}

}  // namespace

namespace {

// What quivel-lab's grab bound guards against: a GRABK of 0.2 (the lab names
// it too stiff) held on the default ball makes it blow up within 200 ticks.
TEST(DefaultBallGrab, AGrabkTheLabCallsTooStiffBlowsTheBallUp) {
  auto s = makeSphere(SphereConfig()).ball;
  ASSERT_NE(s, nullptr);
  SphereGrabs grabs;
  grabs.spring = {0.2f, kDefaultGrabD};
  grabs.slots[0] = {0, Vector3::add(s->mass(0).position, Vector3(3.0f, 0.0f, 0.0f))};
  int blownAt = -1;
  for (int t = 1; t <= 200 && blownAt < 0; ++t) {
    s->step(&grabs);
    if (!allFinite(*s) || kineticEnergy(*s) > 1e6) {
      blownAt = t;
    }
  }
  EXPECT_GT(blownAt, 0) << "the ball held";
}

}  // namespace
