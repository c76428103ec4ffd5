#include "math/transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kTol = 1e-6f;

void expectNear(const Vector3& v, float x, float y, float z, float tol = kTol) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

void expectSame(const Transform& a, const Transform& b) {
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(a.elements[i], b.elements[i]) << "element " << i;
  }
}

TEST(Transform, ConstructedFacesMinusZ) {
  Transform t;
  expectNear(t.right(), 1, 0, 0, 0);
  expectNear(t.up(), 0, 1, 0, 0);
  expectNear(t.forward(), 0, 0, -1, 0);
  expectNear(t.position(), 0, 0, 0, 0);
  EXPECT_EQ(t.elements[15], 1.0f);
  const Vector3 fxu = Vector3::cross(t.forward(), t.up());
  expectNear(fxu, 1, 0, 0, 0);
}

TEST(Transform, SteerMovesAlongTheLocalAxes) {
  Transform t;
  t.steer(0, 0, 0, 20, 35, -75);
  expectNear(t.position(), 20, 35, 75, 0);
  expectNear(t.forward(), 0, 0, -1, 0);
}

TEST(Transform, SteerLooksDownTwentyEightDegrees) {
  Transform t;
  t.steer(336, 0, 0, 0, 0, 0);
  expectNear(t.up(), 0, 0.8829476f, -0.4694716f);
  expectNear(t.forward(), 0, -0.4694716f, -0.8829476f);
  expectNear(t.right(), 1, 0, 0);
}

// steer's turn amounts are twelfths of a degree, truncated toward zero; the
// expected pose is built from the whole-degree turn it must equal.
struct SteerCase {
  int pitch, yaw, roll;
  int rx, ry, rz;  // whole degrees the steer must amount to
};

class SteerTwelfths : public ::testing::TestWithParam<SteerCase> {};

TEST_P(SteerTwelfths, TruncatesTowardZero) {
  const SteerCase c = GetParam();
  Transform steered;
  steered.rotateX(5);  // start from a pose that is not the identity
  Transform expected = steered;
  steered.steer(c.pitch, c.yaw, c.roll, 0, 0, 0);
  if (c.rx != 0)
    expected.rotateX(c.rx);
  if (c.ry != 0)
    expected.rotateY(c.ry);
  if (c.rz != 0)
    expected.rotateZ(c.rz);
  expectSame(steered, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Amounts, SteerTwelfths,
    ::testing::Values(SteerCase{11, -11, 11, 0, 0, 0}, SteerCase{12, 0, 0, -1, 0, 0},
                      SteerCase{-13, 0, 0, 1, 0, 0}, SteerCase{0, 0, -25, 0, 0, -2},
                      SteerCase{0, 24, 0, 0, -2, 0}, SteerCase{-36, 48, 60, 3, -4, 5}));

TEST(Transform, RotateYNinetyUsesTheProjectsDegreeFactor) {
  Transform t;
  t.rotateY(90);
  expectNear(t.right(), 0, 0, -1);
  expectNear(t.forward(), -1, 0, 0);
  // The factor is built from 3.141593, so cos 90 degrees is not exactly 0.
  const float c = float(std::cos(90 * 0.017453294444444444));
  EXPECT_EQ(t.elements[0], c);
  EXPECT_NEAR(c, -1.7e-7f, 0.1e-7f);
}

TEST(Transform, RotateYFullTurnDoesNotQuiteClose) {
  Transform t;
  t.rotateY(360);
  // right picks up -sin(360 degrees) along the constructed forward (0, 0, -1).
  EXPECT_NEAR(t.elements[2], -6.93e-7f, 0.02e-7f);
  EXPECT_NE(t.elements[8], 0.0f);
}

TEST(Transform, SecondTurnIsAboutTheTurnedAxis) {
  Transform t;
  t.rotateX(90);
  t.rotateY(90);
  expectNear(t.right(), 0, 1, 0);
  expectNear(t.up(), 0, 0, 1);
  expectNear(t.forward(), -1, 0, 0);
}

TEST(Transform, PositiveTurnsGoTheDocumentedWay) {
  Transform nose;
  nose.rotateX(10);  // nose up
  EXPECT_GT(nose.forward().y, 0);
  Transform left;
  left.rotateY(10);  // forward swings towards -right
  EXPECT_LT(left.forward().x, 0);
  Transform tip;
  tip.rotateZ(10);  // up tips towards right
  EXPECT_GT(tip.up().x, 0);
}

TEST(Transform, TurnsKeepPositionAndMoveKeepsAxes) {
  Transform t;
  t.move(1, 2, 3);
  const Vector3 p = t.position();
  t.rotateX(33);
  t.rotateY(-71);
  t.rotateZ(12);
  expectNear(t.position(), p.x, p.y, p.z, 0);

  Transform axes = t;
  axes.move(-4, 5, 6);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(axes.elements[i], t.elements[i]);
  }
  EXPECT_EQ(axes.elements[15], 1.0f);
  EXPECT_EQ(axes.elements[3], 0.0f);
  EXPECT_EQ(axes.elements[7], 0.0f);
  EXPECT_EQ(axes.elements[11], 0.0f);
}

TEST(Transform, MoveUsesTheAxesAfterTheTurns) {
  Transform t;
  t.steer(0, -12 * 90, 0, 0, 0, 1);  // yaw 90 degrees to the left, then forward
  // forward after rotateY(90) is about (-1, 0, 0).
  expectNear(t.position(), -1, 0, 0);
}

}  // namespace
