// Vector3: a point or direction in scene units.
//
// Numeric rule of the whole code base: expressions of several terms are formed
// in double precision and every stored component is a 32-bit float. length()
// and dot() hand back their double value; the caller decides where it becomes
// a float.
#pragma once

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  void copyFrom(const Vector3& v) {
    x = v.x;
    y = v.y;
    z = v.z;
  }

  double length() const;  // sqrt((x*x + y*y) + z*z), in double

  static double dot(const Vector3& a, const Vector3& b);     // (az*bz + ay*by) + ax*bx
  static Vector3 cross(const Vector3& a, const Vector3& b);  // right-handed a x b
  static Vector3 add(const Vector3& a, const Vector3& b);
  static Vector3 subtract(const Vector3& a, const Vector3& b);  // a - b
  static Vector3 scale(const Vector3& v, float s);
  static Vector3 divide(const Vector3& v, float s);  // s is not tested: 0 gives inf/NaN
};
