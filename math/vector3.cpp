/*
 * Computes each vector result in double and narrows it to float once per component, so that
 * intermediate rounding does not add up.
 */
#include "math/vector3.h"

#include <cmath>

double Vector3::length() const {
  const double dx = x, dy = y, dz = z;
  return std::sqrt((dx * dx + dy * dy) + dz * dz);
}

double Vector3::dot(const Vector3& a, const Vector3& b) {
  // Floating-point addition is not associative: summing from z to x, where length() goes from x to
  // z, can change the last bit, so keep the order.
  return (double(a.z) * b.z + double(a.y) * b.y) + double(a.x) * b.x;
}

Vector3 Vector3::cross(const Vector3& a, const Vector3& b) {
  // Example: (1, 0, 0) x (0, 1, 0) gives (0, 0, 1).
  return Vector3(float(double(a.y) * b.z - double(a.z) * b.y),
                 float(double(a.z) * b.x - double(a.x) * b.z),
                 float(double(a.x) * b.y - double(a.y) * b.x));
}

Vector3 Vector3::add(const Vector3& a, const Vector3& b) {
  return Vector3(float(double(a.x) + b.x), float(double(a.y) + b.y), float(double(a.z) + b.z));
}

Vector3 Vector3::subtract(const Vector3& a, const Vector3& b) {
  return Vector3(float(double(a.x) - b.x), float(double(a.y) - b.y), float(double(a.z) - b.z));
}

Vector3 Vector3::scale(const Vector3& v, float s) {
  return Vector3(float(double(s) * v.x), float(double(s) * v.y), float(double(s) * v.z));
}

Vector3 Vector3::divide(const Vector3& v, float s) {
  return Vector3(float(double(v.x) / s), float(double(v.y) / s), float(double(v.z) / s));
}
