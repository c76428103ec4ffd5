// Matrix4x4: sixteen 32-bit floats in OpenGL's order.
//
// Conventions, stated once for the whole code base:
//  - column-major: element (row r, column c) is elements[4c + r];
//  - as a pose, columns 0..2 hold the axes and elements 12, 13, 14 the
//    translation;
//  - 32-bit storage, double-precision intermediates;
//  - whole degrees become radians by kDegreesToRadians, which is built from
//    3.141593 rather than the exact pi, so 360 degrees do not quite close.
#pragma once

constexpr double kDegreesToRadians = 0.017453294444444444;  // 3.141593 / 180

struct Matrix4x4 {
  float elements[16] = {};  // default-constructed: all zeros, not the identity

  void setIdentity();
  void copyFrom(const Matrix4x4& m);

  // P = A * B: column c of P is A applied to column c of B, so with A a pose
  // and B a rotation the rotation acts in A's own axes. Safe to assign the
  // result to either operand.
  static Matrix4x4 multiply(const Matrix4x4& a, const Matrix4x4& b);
};
