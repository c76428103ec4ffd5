#include "math/transform.h"

#include <cmath>

Transform::Transform() {
  setIdentity();
  elements[10] = -1.0f;
}

void Transform::move(float dRight, float dUp, float dForward) {
  const float* e = elements;
  for (int i = 0; i < 3; ++i) {
    elements[12 + i] = float(double(e[12 + i]) + double(dRight) * e[i] + double(dUp) * e[4 + i] +
                             double(dForward) * e[8 + i]);
  }
}

void Transform::turn(int degrees, int cosA, int cosB, int sinPos, int sinNeg) {
  const double radians = degrees * kDegreesToRadians;
  const float c = float(std::cos(radians));
  const float s = float(std::sin(radians));

  // The turn happens about the origin of the object's frame: the position is
  // kept aside so that the product turns only the axes.
  const float px = elements[12], py = elements[13], pz = elements[14];
  elements[12] = elements[13] = elements[14] = 0.0f;

  Matrix4x4 r;
  r.setIdentity();
  r.elements[cosA] = c;
  r.elements[cosB] = c;
  r.elements[sinPos] = s;
  r.elements[sinNeg] = -s;
  copyFrom(Matrix4x4::multiply(*this, r));

  elements[12] = px;
  elements[13] = py;
  elements[14] = pz;
}

void Transform::rotateX(int degrees) {
  turn(degrees, 5, 10, 9, 6);
}
void Transform::rotateY(int degrees) {
  turn(degrees, 0, 10, 2, 8);
}
void Transform::rotateZ(int degrees) {
  turn(degrees, 0, 5, 4, 1);
}

void Transform::steer(int pitch, int yaw, int roll, float dRight, float dUp, float dForward) {
  // A non-zero amount below twelve still runs its turn, with 0 degrees.
  if (pitch != 0) {
    rotateX(pitch / -12);
  }
  if (yaw != 0) {
    rotateY(yaw / -12);
  }
  if (roll != 0) {
    rotateZ(roll / 12);
  }
  move(dRight, dUp, dForward);
}
