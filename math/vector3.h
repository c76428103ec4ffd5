// Vector3: a point or direction in scene units.
//
// Numeric rule of the whole code base: expressions of several terms are formed
// in double precision and every stored component is a 32-bit float. length()
// and dot() hand back their double value; the caller decides where it becomes
// a float.
#pragma once

#include <cmath>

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

// Defined here so that the step's plain form, which calls them for every
// spring and mass, compiles them inline.

inline double Vector3::length() const {
  const double dx = x, dy = y, dz = z;
  return std::sqrt((dx * dx + dy * dy) + dz * dz);
}

inline double Vector3::dot(const Vector3& a, const Vector3& b) {
  return (double(a.z) * b.z + double(a.y) * b.y) + double(a.x) * b.x;
}

inline Vector3 Vector3::cross(const Vector3& a, const Vector3& b) {
  return Vector3(float(double(a.y) * b.z - double(a.z) * b.y),
                 float(double(a.z) * b.x - double(a.x) * b.z),
                 float(double(a.x) * b.y - double(a.y) * b.x));
}

inline Vector3 Vector3::add(const Vector3& a, const Vector3& b) {
  return Vector3(float(double(a.x) + b.x), float(double(a.y) + b.y), float(double(a.z) + b.z));
}

inline Vector3 Vector3::subtract(const Vector3& a, const Vector3& b) {
  return Vector3(float(double(a.x) - b.x), float(double(a.y) - b.y), float(double(a.z) - b.z));
}

inline Vector3 Vector3::scale(const Vector3& v, float s) {
  return Vector3(float(double(s) * v.x), float(double(s) * v.y), float(double(s) * v.z));
}

inline Vector3 Vector3::divide(const Vector3& v, float s) {
  return Vector3(float(double(v.x) / s), float(double(v.y) / s), float(double(v.z) / s));
}
