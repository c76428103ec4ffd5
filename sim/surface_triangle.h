// SurfaceTriangle: one triangle of the sphere's outer surface.
#pragma once

#include "math/vector3.h"

struct SurfaceTriangle {
  // Each vertex is the position field of an outer-shell mass, so the triangle
  // follows the mass and never holds a copy. With A, B, C in this order,
  // (B - A) x (C - A) points away from the centre of the undeformed ball.
  Vector3* vertexA = nullptr;
  Vector3* vertexB = nullptr;
  Vector3* vertexC = nullptr;
  Vector3 normal;  // unit normal, rewritten by every drawing of the surface
};
