// GroundField: a 45 x 45 height field under the scene, with one flat normal
// per triangle and a green material.
//
// The scene builds it once at start-up and keeps it; nothing draws it and
// nothing reads it. Building it consumes exactly kGroundPointCount values of
// rand(), one per grid point in row order, which fixes where the springs'
// random choices begin in the seeded sequence.
#pragma once

#include "math/transform.h"
#include "math/vector3.h"

constexpr int kGroundSide = 45;                               // points per row and per column
constexpr int kGroundPointCount = kGroundSide * kGroundSide;  // 2025
constexpr int kGroundTriangleCount = 2 * (kGroundSide - 1) * (kGroundSide - 1);  // 3872
constexpr float kGroundSpacing = 10.0f;     // scene units between neighbouring points
constexpr float kGroundWaveHeight = 4.0f;   // amplitude of each row's sine profile
constexpr float kGroundNoiseHeight = 1.0f;  // the noise spans [0, kGroundNoiseHeight)

class GroundField : public Transform {
 public:
  // Grid point (row, column) is points[row * kGroundSide + column], in the
  // field's own coordinates: x along a row, z across rows, y the height.
  Vector3 points[kGroundPointCount];
  // Triangle t joins the points named by corners[3t .. 3t + 2], counter-
  // clockwise seen from +y, and has the unit normal normals[t] ((0, 0, 0) for
  // a degenerate triangle).
  int corners[3 * kGroundTriangleCount];
  Vector3 normals[kGroundTriangleCount];
  float ambient[4] = {0.0f, 0.1f, 0.0f, 1.0f};
  float diffuse[4] = {0.2f, 0.6f, 0.2f, 1.0f};
  float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};

  // Draws kGroundPointCount values from rand(), row after row.
  GroundField();
};
