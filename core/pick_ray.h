// PickRay: the line from the camera through a point of the picture, and what
// of the ball it meets.
//
// The picture is the one the shell's projection makes: a vertical field of
// view in degrees over the window's height, the camera at the eye looking
// along its forward axis, its up axis up (as Camera::applyView hands them to
// gluLookAt). Pixels count from the window's top left corner, as SDL and the
// browser give them; a pixel's centre is at +0.5.
#pragma once

#include "math/camera.h"
#include "math/vector3.h"
#include "sim/soft_sphere.h"

struct PickRay {
  Vector3 origin;     // the eye
  Vector3 direction;  // unit length, away from the eye
};

// The window the picture fills: its size in pixels and its vertical field of
// view. A height of 0 (a minimised window) counts as 1, as the projection
// counts it.
struct PictureShape {
  int width = 800;
  int height = 600;
  float fieldOfView = 45.0f;
};

// The ray through the point (x, y) of the picture (fractions of pixels
// allowed), seen from `camera`.
PickRay rayThroughPicture(const Camera& camera, const PictureShape& shape, double x, double y);

struct PickHit {
  int mass = -1;          // the outer-shell mass taken; -1: the ray meets no triangle
  Vector3 point;          // where the ray meets the nearest triangle
  double distance = 0.0;  // from the ray's origin to that point
};

// The mass the ray takes: of the outer surface's triangles (front or back
// face alike), the nearest one that the ray meets in front of its origin,
// and of that triangle's three masses the one nearest the hit point (the
// first of A, B, C on a tie). Inner masses are never taken: they carry no
// triangle. A ball that was not built takes nothing.
PickHit pickOuterMass(const SoftSphere& sphere, const PickRay& ray);

// Where the ray meets the plane through `point` with normal `normal`; false,
// leaving `hit` as it was, when the ray runs parallel to the plane or meets
// it behind its origin.
bool meetPlane(const PickRay& ray, const Vector3& point, const Vector3& normal, Vector3& hit);
