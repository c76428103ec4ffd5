// A ball's motion taken as a value and put back: the ball it is put into
// steps on to the same bits as the ball it was taken of, and a snapshot of
// another lattice changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"

namespace {

SphereConfig smallConfig() {
  SphereConfig config;
  config.nz = 4;
  config.nxy = 6;
  return config;
}

// Steers the ball along its up axis and steps, n times: the push that
// deforms it, so that positions, velocities and spring forces all differ
// from the fresh build's.
void pushAndStep(SoftSphere& sphere, int n) {
  for (int i = 0; i < n; ++i) {
    sphere.move(0.0f, 1.4f, 0.0f);
    sphere.step();
  }
}

bool sameBits(const void* a, const void* b, std::size_t bytes) {
  return std::memcmp(a, b, bytes) == 0;
}

// Every field a step reads or leaves, compared bit for bit.
void expectSameMotion(const SoftSphere& a, const SoftSphere& b) {
  ASSERT_EQ(a.massCount, b.massCount);
  for (int i = 0; i < a.massCount; ++i) {
    const Mass& x = a.mass(i);
    const Mass& y = b.mass(i);
    EXPECT_TRUE(sameBits(&x.position, &y.position, sizeof(Vector3))) << "mass " << i;
    EXPECT_TRUE(sameBits(&x.velocity, &y.velocity, sizeof(Vector3))) << "mass " << i;
    EXPECT_TRUE(sameBits(&x.nextPosition, &y.nextPosition, sizeof(Vector3))) << "mass " << i;
  }
  for (int i = 0; i < a.springCount; ++i) {
    EXPECT_TRUE(sameBits(&a.spring(i).force, &b.spring(i).force, sizeof(Vector3)))
        << "spring " << i;
    EXPECT_EQ(a.spring(i).overStretched, b.spring(i).overStretched) << "spring " << i;
  }
  EXPECT_TRUE(sameBits(a.boxCorners, b.boxCorners, sizeof a.boxCorners));
  EXPECT_TRUE(sameBits(a.elements, b.elements, sizeof a.elements));
}

// Taken mid-push (the pose holding a steering the next step has not used
// yet), put into a second ball of the same configuration that has moved
// otherwise: both then step to the same bits.
TEST(SphereSnapshot, ARestoredBallStepsOnAsTheOneItWasTakenOf) {
  const auto taken = makeSphere(smallConfig()).ball;
  const auto other = makeSphere(smallConfig()).ball;
  pushAndStep(*taken, 7);
  taken->move(0.0f, 1.4f, 0.0f);
  pushAndStep(*other, 20);
  const SphereSnapshot state = taken->snapshot();
  ASSERT_TRUE(state.taken());
  ASSERT_TRUE(other->restore(state));
  expectSameMotion(*taken, *other);
  for (int i = 0; i < 30; ++i) {
    taken->step();
    other->step();
  }
  expectSameMotion(*taken, *other);
}

// The fresh build's state, put back after a push, is the fresh build again:
// what the map's cells and the studio's reload rely on.
TEST(SphereSnapshot, TheFreshStateComesBackAfterAPush) {
  const auto sphere = makeSphere(smallConfig()).ball;
  const auto fresh = makeSphere(smallConfig()).ball;
  const SphereSnapshot state = sphere->snapshot();
  pushAndStep(*sphere, 12);
  sphere->move(3.0f, 1.0f, 0.0f);
  ASSERT_TRUE(sphere->restore(state));
  expectSameMotion(*fresh, *sphere);
}

// A snapshot of another lattice, or one not taken, leaves the ball as it
// stands.
TEST(SphereSnapshot, AnotherLatticeOrNoSnapshotChangesNothing) {
  SphereConfig wider = smallConfig();
  wider.nxy = 7;
  SphereConfig taller = smallConfig();
  taller.nz = 5;
  // 4 x 6 and 6 x 4 have the same counts, and are still other lattices.
  SphereConfig turned = smallConfig();
  turned.nz = 6;
  turned.nxy = 4;
  const auto sphere = makeSphere(smallConfig()).ball;
  const auto before = makeSphere(smallConfig()).ball;
  pushAndStep(*sphere, 5);
  pushAndStep(*before, 5);
  for (const SphereConfig& config : {wider, taller, turned}) {
    const auto pushed = makeSphere(config).ball;
    pushAndStep(*pushed, 9);
    EXPECT_FALSE(sphere->restore(pushed->snapshot())) << config.nz << " x " << config.nxy;
  }
  EXPECT_FALSE(sphere->restore(SphereSnapshot()));
  expectSameMotion(*before, *sphere);
}

}  // namespace
