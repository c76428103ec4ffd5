/*
 * Checks Vector3 arithmetic against small results worked out by hand. Components are compared as
 * floats through one helper, while length and dot are compared as doubles, twice with no tolerance
 * at all. The tests share no state, so their order does not matter.
 */
#include "math/vector3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// EXPECT_FLOAT_EQ allows 4 units in the last place and takes -0 as equal to 0.
void expectVector(const Vector3& v, float x, float y, float z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

TEST(Vector3, DefaultIsZeroAndCopyFromTakesAllThree) {
  Vector3 v;
  expectVector(v, 0, 0, 0);
  v.copyFrom(Vector3(1, -2, 3));
  expectVector(v, 1, -2, 3);
}

TEST(Vector3, CrossFollowsTheRightHandRule) {
  expectVector(Vector3::cross(Vector3(1, 0, 0), Vector3(0, 1, 0)), 0, 0, 1);
  expectVector(Vector3::cross(Vector3(0, 1, 0), Vector3(1, 0, 0)), 0, 0, -1);
  expectVector(Vector3::cross(Vector3(0, 1, 0), Vector3(0, 0, 1)), 1, 0, 0);
}

TEST(Vector3, LengthAndDotAreDoublePrecision) {
  EXPECT_DOUBLE_EQ(Vector3(3, 4, 12).length(), 13.0);
  EXPECT_DOUBLE_EQ(Vector3().length(), 0.0);
  EXPECT_DOUBLE_EQ(Vector3::dot(Vector3(1, 2, 3), Vector3(4, -5, 6)), 12.0);

  // 0.1f squared in float would round differently; the double result keeps
  // the exact product of the two stored floats.
  const double tenth = 0.1f;
  // A float has 24 significant bits, so the product of two needs at most 48 and fits a double's
  // 53: exact equality can be asked for.
  EXPECT_EQ(Vector3::dot(Vector3(0.1f, 0, 0), Vector3(0.1f, 0, 0)), tenth * tenth);
  EXPECT_EQ(Vector3(0.1f, 0, 0).length(), std::sqrt(tenth * tenth));
}

TEST(Vector3, SubtractIsFirstMinusSecond) {
  expectVector(Vector3::subtract(Vector3(1, 1, 1), Vector3(0, 2, 0)), 1, -1, 1);
  expectVector(Vector3::add(Vector3(1, 1, 1), Vector3(0, 2, 0)), 1, 3, 1);
}

TEST(Vector3, ScaleAndDivideAgree) {
  const Vector3 v(1, -2, 4);
  expectVector(Vector3::scale(v, 0.5f), 0.5f, -1, 2);
  expectVector(Vector3::divide(v, 2), 0.5f, -1, 2);
}

TEST(Vector3, DivideByZeroGivesInfinitiesAndNaN) {
  // In IEEE arithmetic 1/0 is +inf, -1/0 is -inf and 0/0 is NaN.
  const Vector3 q = Vector3::divide(Vector3(1, -1, 0), 0.0f);
  EXPECT_TRUE(std::isinf(q.x) && q.x > 0);
  EXPECT_TRUE(std::isinf(q.y) && q.y < 0);
  EXPECT_TRUE(std::isnan(q.z));
}

}  // namespace
