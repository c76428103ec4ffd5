// The ball's figures, as the lab samples them and the studio's panel shows
// them, against sums formed here from the lattice's own description, not
// from the code under test.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "lab/sphere_figures.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "tests/support/sphere_access.h"

namespace {

std::unique_ptr<SoftSphere> ball(int nz, int nxy, float maxLengthFactor = 4.0f) {
  SphereConfig c;
  c.nz = nz;
  c.nxy = nxy;
  c.maxLengthFactor = maxLengthFactor;
  return makeSphere(c).ball;
}

struct Counts {
  int nz, nxy;
};

class FiguresCounts : public ::testing::TestWithParam<Counts> {};

TEST_P(FiguresCounts, CountsFollowTheLattice) {
  const Counts c = GetParam();
  const auto sphere = ball(c.nz, c.nxy);
  const SphereFigures f = measureFigures(*sphere);
  EXPECT_EQ(f.nz, c.nz);
  EXPECT_EQ(f.nxy, c.nxy);
  EXPECT_EQ(f.massCount, 2 * c.nz * c.nxy);
  // Per shell: nz rings, nz - 1 meridian and diagonal gaps; between the
  // shells a radial and a crossing spring per point.
  EXPECT_EQ(f.springCount, 2 * (c.nz * c.nxy + 2 * (c.nz - 1) * c.nxy) + 2 * c.nz * c.nxy);
}

INSTANTIATE_TEST_SUITE_P(Lattices, FiguresCounts,
                         ::testing::Values(Counts{1, 1}, Counts{3, 4}, Counts{10, 10},
                                           Counts{7, 31}));

TEST(Figures, FreshBallIsAtRest) {
  const auto sphere = ball(10, 10);
  const SphereFigures f = measureFigures(*sphere);
  EXPECT_EQ(f.kinetic, 0.0);
  EXPECT_NEAR(f.elastic, 0.0, 1e-9);  // rest lengths are stored as floats
  EXPECT_NEAR(f.maxStretch, 1.0, 1e-6);
  EXPECT_EQ(f.overStretched, 0);
}

// Every mass weighs 100 / massCount, so a common velocity v gives a kinetic
// energy of 100 |v|^2 / 2 whatever the resolution (up to the float weight).
TEST(Figures, KineticEnergyOfACommonVelocity) {
  const auto sphere = ball(6, 8);
  for (int i = 0; i < sphere->massCount; ++i) {
    SphereAccess(*sphere).mass(i).velocity = Vector3(1.0f, 2.0f, -2.0f);
  }
  EXPECT_NEAR(measureFigures(*sphere).kinetic, 0.5 * 100.0 * 9.0, 1e-5 * 450.0);
}

// Scaling the ball by 3 about its centre makes every spring three times its
// rest length: extension 2 rest, stretch 3.
TEST(Figures, ElasticEnergyAndStretchOfAScaledBall) {
  const auto sphere = ball(5, 6);
  const Vector3 c = sphere->centre;
  for (int i = 0; i < sphere->massCount; ++i) {
    Vector3& p = SphereAccess(*sphere).mass(i).position;
    p = Vector3(c.x + 3.0f * (p.x - c.x), c.y + 3.0f * (p.y - c.y), c.z + 3.0f * (p.z - c.z));
  }
  double expected = 0.0;
  for (int i = 0; i < sphere->springCount; ++i) {
    const double twoRest = 2.0 * sphere->spring(i).restLength;
    expected += 0.5 * sphere->spring(i).ks * twoRest * twoRest;
  }
  const SphereFigures f = measureFigures(*sphere);
  EXPECT_NEAR(f.elastic, expected, 1e-4 * expected);
  EXPECT_NEAR(f.maxStretch, 3.0, 1e-5);
  EXPECT_EQ(f.overStretched, 0);  // nothing has stepped yet
}

// One mass pulled far out over-stretches exactly the springs that end at it.
TEST(Figures, OverStretchedSpringsOfThisTick) {
  const auto sphere = ball(4, 5);
  Mass& pulled = SphereAccess(*sphere).mass(7);
  pulled.position = Vector3(pulled.position.x + 500.0f, pulled.position.y, pulled.position.z);
  pulled.nextPosition = pulled.position;
  int atPulled = 0;
  for (int i = 0; i < sphere->springCount; ++i) {
    const Spring& s = sphere->spring(i);
    atPulled += (s.massA == &pulled || s.massB == &pulled) ? 1 : 0;
  }
  sphere->step();  // the springs find the stretch before any mass moves back
  EXPECT_GT(atPulled, 0);
  EXPECT_EQ(measureFigures(*sphere).overStretched, atPulled);
}

// The springs at a NaN mass have a NaN stretch, and are counted as such
// however many springs come after the first.
TEST(Figures, ABlownUpBallShowsAnUnknownStretch) {
  const auto sphere = ball(3, 4);
  EXPECT_EQ(measureFigures(*sphere).fault, TickFault::kNone);
  EXPECT_EQ(measureFigures(*sphere).nonFiniteStretch, 0);
  Mass& lost = SphereAccess(*sphere).mass(2);
  lost.position.x = std::nanf("");
  int atLost = 0;
  for (int i = 0; i < sphere->springCount; ++i) {
    const Spring& s = sphere->spring(i);
    atLost += (s.massA == &lost || s.massB == &lost) ? 1 : 0;
  }
  const SphereFigures f = measureFigures(*sphere);
  EXPECT_TRUE(std::isnan(f.maxStretch));
  EXPECT_TRUE(std::isnan(f.minStretch));
  EXPECT_EQ(f.fault, TickFault::kNotFinite);
  EXPECT_GT(atLost, 1);
  EXPECT_EQ(f.nonFiniteStretch, atLost);
}

// An infinite position is no NaN, and still not finite.
TEST(Figures, AnInfinitePositionIsNotFinite) {
  const auto sphere = ball(3, 4);
  SphereAccess(*sphere).mass(5).position.z = INFINITY;
  EXPECT_EQ(measureFigures(*sphere).fault, TickFault::kNotFinite);
}

// Shrinking the ball to half about its centre compresses every spring to
// half its rest length; one mass pulled out stretches only its own springs.
TEST(Figures, MostCompressedBesideMostStretched) {
  const auto sphere = ball(5, 6);
  const Vector3 c = sphere->centre;
  for (int i = 0; i < sphere->massCount; ++i) {
    Vector3& p = SphereAccess(*sphere).mass(i).position;
    p = Vector3(c.x + 0.5f * (p.x - c.x), c.y + 0.5f * (p.y - c.y), c.z + 0.5f * (p.z - c.z));
  }
  SphereFigures f = measureFigures(*sphere);
  EXPECT_NEAR(f.minStretch, 0.5, 1e-5);
  EXPECT_NEAR(f.maxStretch, 0.5, 1e-5);
  const auto fresh = ball(5, 6);
  SphereAccess(*fresh).mass(3).position.x += 3.0f;
  f = measureFigures(*fresh);
  EXPECT_GT(f.maxStretch, 1.05);
  EXPECT_LT(f.minStretch, 0.99);  // some springs of that mass are squeezed
  EXPECT_GT(f.minStretch, 0.0);
  EXPECT_LE(f.minStretch, f.maxStretch);
}

// The drag took the difference between the kinetic energy before the
// step's scaling and after it: measured here by stepping a ball of DRAG 1
// beside one of DRAG 0.8, from the same velocities.
TEST(Figures, EnergyTheDragTook) {
  // A negative DRAG flips each velocity and scales it all the same.
  for (const float drag : {0.8f, -0.1f}) {
    SphereConfig c;
    c.nz = 4;
    c.nxy = 5;
    c.drag = drag;
    const auto dragged = makeSphere(c).ball;
    for (int i = 0; i < dragged->massCount; ++i) {
      SphereAccess(*dragged).mass(i).velocity =
          Vector3(0.1f * float(i % 3), -0.2f, 0.05f * float(i % 5));
    }
    const auto free = makeSphere(c).ball;
    for (int i = 0; i < free->massCount; ++i) {
      SphereAccess(*free).mass(i).velocity = dragged->mass(i).velocity;
      SphereAccess(*free).mass(i).drag = 1.0f;
    }
    dragged->step();
    free->step();
    const SphereFigures withDrag = measureFigures(*dragged);
    const SphereFigures without = measureFigures(*free);
    const double kept = double(drag) * double(drag);
    EXPECT_GT(withDrag.dragTook, 0.0) << drag;
    EXPECT_NEAR(withDrag.kinetic + withDrag.dragTook, without.kinetic, 1e-5 * without.kinetic);
    EXPECT_NEAR(withDrag.dragTook, without.kinetic * (1.0 - kept), 1e-5 * without.kinetic);
    EXPECT_EQ(without.dragTook, 0.0);
    EXPECT_EQ(withDrag.total(), withDrag.kinetic + withDrag.elastic);
  }
}

}  // namespace
