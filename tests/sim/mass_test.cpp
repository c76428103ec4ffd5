/*
 * Works one mass through its tick with hand-computed numbers. integrate() adds force over mass to
 * the velocity, brings position up to the old nextPosition, advances nextPosition by the new
 * velocity, then scales the velocity by drag and clears the force. A force therefore shows in
 * position one tick later than in nextPosition.
 */
#include "sim/mass.h"

#include <gtest/gtest.h>

namespace {

void expectVector(const Vector3& v, float x, float y, float z, float tolerance = 1e-6f) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

TEST(Mass, ConstructedAtRestAndIntegrateKeepsItThere) {
  Mass m(0.9f);
  EXPECT_EQ(m.mass, 1.0f);
  EXPECT_EQ(m.drag, 0.9f);
  m.integrate();
  expectVector(m.force, 0, 0, 0, 0);
  expectVector(m.position, 0, 0, 0, 0);
  expectVector(m.velocity, 0, 0, 0, 0);
  expectVector(m.nextPosition, 0, 0, 0, 0);
}

TEST(Mass, ForceMovesNextPositionByTheFullVelocityBeforeDrag) {
  Mass m(0.9f);
  m.mass = 0.5f;
  m.force = Vector3(1, 0, 0);

  m.integrate();
  // A force of 1 on mass 0.5 gives velocity 2, which nextPosition takes whole before drag 0.9
  // leaves 1.8; position still holds the old nextPosition.
  expectVector(m.position, 0, 0, 0);
  expectVector(m.nextPosition, 2, 0, 0);
  expectVector(m.velocity, 1.8f, 0, 0);
  expectVector(m.force, 0, 0, 0, 0);

  m.integrate();  // no new force: the dragged velocity carries on
  expectVector(m.position, 2, 0, 0);
  expectVector(m.nextPosition, 3.8f, 0, 0);
  expectVector(m.velocity, 1.62f, 0, 0);
}

TEST(Mass, DragOneKeepsTheVelocityAndDragZeroStopsAfterOneTick) {
  Mass keeps(1.0f);
  Mass stops(0.0f);
  for (Mass* m : {&keeps, &stops}) {
    m->force = Vector3(0, 0, 3);
    m->integrate();
    EXPECT_FLOAT_EQ(m->nextPosition.z, 3.0f);  // the applying tick moves fully in both
  }
  keeps.integrate();
  stops.integrate();
  EXPECT_FLOAT_EQ(keeps.nextPosition.z, 6.0f);
  EXPECT_FLOAT_EQ(keeps.velocity.z, 3.0f);
  EXPECT_FLOAT_EQ(stops.nextPosition.z, 3.0f);
  EXPECT_FLOAT_EQ(stops.velocity.z, 0.0f);
}

TEST(Mass, ResetRestoresTheRestStateButKeepsDrag) {
  Mass m(0.7f);
  m.mass = 3.0f;
  m.force = Vector3(1, 2, 3);
  m.integrate();
  // integrate() has just zeroed the force, so a fresh one is needed for the force check after
  // reset() to prove anything.
  m.force = Vector3(4, 5, 6);
  m.reset();
  EXPECT_EQ(m.mass, 1.0f);
  EXPECT_EQ(m.drag, 0.7f);
  expectVector(m.force, 0, 0, 0, 0);
  expectVector(m.position, 0, 0, 0, 0);
  expectVector(m.velocity, 0, 0, 0, 0);
  expectVector(m.nextPosition, 0, 0, 0, 0);
}

}  // namespace
