/*
 * Fills, copies and multiplies 4 by 4 matrices, forming each product element in double and
 * rounding it to float once.
 */
#include "math/matrix4x4.h"

void Matrix4x4::setIdentity() {
  for (int i = 0; i < 16; ++i) {
    elements[i] = 0.0f;
  }
  elements[0] = elements[5] = elements[10] = elements[15] = 1.0f;
}

void Matrix4x4::copyFrom(const Matrix4x4& m) {
  for (int i = 0; i < 16; ++i) {
    elements[i] = m.elements[i];
  }
}

Matrix4x4 Matrix4x4::multiply(const Matrix4x4& a, const Matrix4x4& b) {
  const float* A = a.elements;
  const float* B = b.elements;
  // Building p apart from the operands lets a caller overwrite either one with the result.
  Matrix4x4 p;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      p.elements[4 * c + r] =
          float(double(A[r]) * B[4 * c] + double(A[4 + r]) * B[4 * c + 1] +
                double(A[8 + r]) * B[4 * c + 2] + double(A[12 + r]) * B[4 * c + 3]);
    }
  }
  return p;
}
