#include "world/ground_field.h"

#include <cmath>
#include <cstdlib>

namespace {

// Unit normal of triangle (a, b, c), or (0, 0, 0) when it has no area.
Vector3 flatNormal(const Vector3& a, const Vector3& b, const Vector3& c) {
  const Vector3 n = Vector3::cross(Vector3::subtract(b, a), Vector3::subtract(c, a));
  const float length = static_cast<float>(n.length());
  return length > 0.0f ? Vector3::divide(n, length) : Vector3();
}

}  // namespace

GroundField::GroundField() {
  // Heights: one sine period along every row, each row shifted by a quarter
  // of a column further than the last, plus noise from one rand() per point.
  const double half = 0.5 * (kGroundSide - 1) * kGroundSpacing;
  const double period = 2.0 * 3.141593 / (kGroundSide - 1);
  for (int row = 0; row < kGroundSide; ++row) {
    for (int column = 0; column < kGroundSide; ++column) {
      const double wave = kGroundWaveHeight * std::sin(period * (column + 0.25 * row));
      const double noise = kGroundNoiseHeight * float(std::rand() % 1000) / 1000.0;
      points[row * kGroundSide + column] = Vector3(
          static_cast<float>(float(column) * kGroundSpacing - half),
          static_cast<float>(wave + noise), static_cast<float>(float(row) * kGroundSpacing - half));
    }
  }

  // Two triangles per grid cell, split along the same diagonal everywhere.
  int t = 0;
  for (int row = 0; row + 1 < kGroundSide; ++row) {
    for (int column = 0; column + 1 < kGroundSide; ++column) {
      const int a = row * kGroundSide + column;  // (row, column)
      const int b = a + 1;                       // (row, column + 1)
      const int c = a + kGroundSide;             // (row + 1, column)
      const int d = c + 1;                       // (row + 1, column + 1)
      const int cells[2][3] = {{a, c, b}, {b, c, d}};
      for (const auto& tri : cells) {
        corners[3 * t] = tri[0];
        corners[3 * t + 1] = tri[1];
        corners[3 * t + 2] = tri[2];
        normals[t] = flatNormal(points[tri[0]], points[tri[1]], points[tri[2]]);
        ++t;
      }
    }
  }
}
