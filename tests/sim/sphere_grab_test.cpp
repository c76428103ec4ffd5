// The grab's force on its own and where it enters the step.
#include "sim/sphere_grab.h"

#include <gtest/gtest.h>

#include <memory>

#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"

namespace {

// One mass, worked by hand: F = force + k (target - x) - c v.
TEST(SphereGrabTest, PullsOneMassByTheHandComputedForce) {
  Mass m(0.95f);
  m.mass = 0.5f;
  m.position = Vector3(1.0f, 2.0f, 3.0f);
  m.velocity = Vector3(0.5f, 0.0f, -0.25f);
  m.force = Vector3(0.125f, 0.0f, 0.0f);
  SphereGrabs grabs;
  grabs.spring = {0.25f, 0.5f};
  grabs.slots[2] = {0, Vector3(3.0f, 2.0f, 1.0f)};
  pullGrabbedMasses(&m, 1, grabs);
  // x: 0.125 + 0.25 * 2 - 0.5 * 0.5; y: 0; z: 0.25 * -2 + 0.5 * 0.25.
  EXPECT_EQ(m.force.x, 0.375f);
  EXPECT_EQ(m.force.y, 0.0f);
  EXPECT_EQ(m.force.z, -0.375f);

  // Two slots on one mass add up; a slot past the masses is passed over.
  grabs.slots[4] = {0, Vector3(3.0f, 2.0f, 1.0f)};
  grabs.slots[0] = {1, Vector3(100.0f, 0.0f, 0.0f)};
  m.force = Vector3();
  pullGrabbedMasses(&m, 1, grabs);
  EXPECT_EQ(m.force.x, 0.5f);
  EXPECT_EQ(m.force.z, -0.75f);

  grabs.releaseAll();
  m.force = Vector3();
  pullGrabbedMasses(&m, 1, grabs);
  EXPECT_EQ(m.force.x, 0.0f);
  EXPECT_FALSE(grabs.any());
}

// At rest, one step with a grab moves the grabbed mass's next position by
// F / m more than without and changes no other mass: the pull enters after
// the springs, as the push does, before any mass integrates.
TEST(SphereGrabTest, EntersTheStepBeforeTheIntegrationAndReachesOnlyItsMass) {
  SphereConfig config;
  auto free = makeSphere(config).ball;
  auto held = makeSphere(config).ball;
  ASSERT_TRUE(free && held);
  const int grabbed = 37;
  SphereGrabs grabs;
  grabs.spring = {0.05f, 0.05f};
  grabs.slots[0] = {grabbed, Vector3::add(held->mass(grabbed).position, Vector3(2, 0, 0))};
  free->step();
  held->step(&grabs);
  for (int i = 0; i < held->massCount; ++i) {
    const Vector3 a = free->mass(i).nextPosition;
    const Vector3 b = held->mass(i).nextPosition;
    if (i == grabbed) {
      EXPECT_NEAR(b.x - a.x, 0.05 * 2 / held->mass(i).mass, 1e-5);
      EXPECT_EQ(b.y, a.y);
      EXPECT_EQ(b.z, a.z);
    } else {
      ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "mass " << i;
    }
  }
  // Released, the step is the free one again: the ball wobbles on its own.
  grabs.releaseAll();
  held->step(&grabs);
  free->step();
  EXPECT_NE(held->mass(grabbed).nextPosition.x, free->mass(grabbed).nextPosition.x);
}

}  // namespace
