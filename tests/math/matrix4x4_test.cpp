/*
 * Pins down the 4x4 float matrix product by exact comparison, with no tolerance. Two helpers
 * supply the operands: a pure translation and a matrix with no zero entry. Both use small values
 * that floats hold exactly, so any mismatch comes from element order or summing rather than
 * rounding.
 */
#include "math/matrix4x4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Matrix4x4 translation(float x, float y, float z) {
  Matrix4x4 m;
  m.setIdentity();
  // Storage is column by column, so the fourth column starts at index 12.
  m.elements[12] = x;
  m.elements[13] = y;
  m.elements[14] = z;
  return m;
}

// Runs from -3.25 to 4.25 in steps of 0.5, all distinct, so a swapped or transposed element shows.
Matrix4x4 sample() {
  Matrix4x4 m;
  for (int i = 0; i < 16; ++i) {
    m.elements[i] = 0.5f * float(i) - 3.25f;
  }
  return m;
}

TEST(Matrix4x4, DefaultIsAllZerosNotIdentity) {
  Matrix4x4 m;
  for (float e : m.elements) {
    EXPECT_EQ(e, 0.0f);
  }
  m.setIdentity();
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(m.elements[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
  }
}

TEST(Matrix4x4, IdentityOnEitherSideReturnsTheOtherExactly) {
  Matrix4x4 id;
  id.setIdentity();
  const Matrix4x4 a = sample();
  const Matrix4x4 left = Matrix4x4::multiply(id, a);
  const Matrix4x4 right = Matrix4x4::multiply(a, id);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(left.elements[i], a.elements[i]);
    EXPECT_EQ(right.elements[i], a.elements[i]);
  }
}

TEST(Matrix4x4, ProductIsColumnMajorAWithBInAsAxes) {
  // Translations commute, so this checks only the sums; the turned matrix below fixes the operand
  // order.
  const Matrix4x4 t = Matrix4x4::multiply(translation(1, 2, 3), translation(4, 5, 6));
  EXPECT_EQ(t.elements[12], 5.0f);
  EXPECT_EQ(t.elements[13], 7.0f);
  EXPECT_EQ(t.elements[14], 9.0f);

  // A turns 90 degrees about Z: its right axis is (0, 1, 0). The product's
  // translation is A applied to (1, 0, 0), not (1, 0, 0) itself.
  Matrix4x4 a;
  a.setIdentity();
  a.elements[0] = 0;
  a.elements[1] = 1;
  a.elements[4] = -1;
  a.elements[5] = 0;
  const Matrix4x4 p = Matrix4x4::multiply(a, translation(1, 0, 0));
  EXPECT_EQ(p.elements[12], 0.0f);
  EXPECT_EQ(p.elements[13], 1.0f);
  EXPECT_EQ(p.elements[14], 0.0f);
}

TEST(Matrix4x4, ProductSumsInDoublePrecision) {
  // Four terms that cancel in float if summed one by one in float precision.
  Matrix4x4 a, b;
  // Floats near 1e8 are 8 apart, so 1e8 + 1 rounds back to 1e8 and the sum would end at 0, not 1.
  a.elements[0] = 1e8f;
  a.elements[4] = 1.0f;
  a.elements[8] = -1e8f;
  b.elements[0] = 1.0f;
  b.elements[1] = 1.0f;
  b.elements[2] = 1.0f;
  const Matrix4x4 p = Matrix4x4::multiply(a, b);
  EXPECT_EQ(p.elements[0], 1.0f);
}

TEST(Matrix4x4, ProductMayBeAssignedToAnOperand) {
  Matrix4x4 a = sample();
  const Matrix4x4 b = translation(1, 2, 3);
  // Taken before a is overwritten.
  const Matrix4x4 expected = Matrix4x4::multiply(a, b);
  a = Matrix4x4::multiply(a, b);
  Matrix4x4 copy;
  copy.copyFrom(a);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(copy.elements[i], expected.elements[i]);
  }
}

}  // namespace
