// Transform: the pose at the base of every placed object (camera, lights,
// sphere, models). Its columns are the local axes right (0), up (1),
// forward (2) and the position (3); the fourth row stays (0, 0, 0, 1).
#pragma once

#include "math/matrix4x4.h"
#include "math/vector3.h"

class Transform : public Matrix4x4 {
 public:
  // The identity with forward (0, 0, -1): the object faces along -Z, as the
  // OpenGL eye does, and forward x up = right.
  Transform();

  Vector3 right() const { return column(0); }
  Vector3 up() const { return column(1); }
  Vector3 forward() const { return column(2); }
  Vector3 position() const { return column(3); }
  void setPosition(const Vector3& v) { setColumn(3, v); }

  // position += dRight*right + dUp*up + dForward*forward; the axes stay.
  void move(float dRight, float dUp, float dForward);

  // Turns about the object's own current axes by whole degrees; the position
  // stays. Nothing re-normalises the axes afterwards.
  void rotateX(int degrees);
  void rotateY(int degrees);
  void rotateZ(int degrees);

  // The one way the scene and the input handling change a pose. The turn
  // amounts are in twelfths of a degree, truncated toward zero: pitch and yaw
  // turn in the negative sense, roll in the positive one. The move uses the
  // axes after all three turns.
  void steer(int pitch, int yaw, int roll, float dRight, float dUp, float dForward);

 private:
  Vector3 column(int c) const {
    return Vector3(elements[4 * c], elements[4 * c + 1], elements[4 * c + 2]);
  }
  void setColumn(int c, const Vector3& v) {
    elements[4 * c] = v.x;
    elements[4 * c + 1] = v.y;
    elements[4 * c + 2] = v.z;
  }
  // Replaces this pose by this * R, where R is the identity with four
  // elements set from the turn's cosine and sine.
  void turn(int degrees, int cosA, int cosB, int sinPos, int sinNeg);
};
