// The ground height field the scene builds and keeps: what it takes from the
// seeded sequence and the shape of its triangles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <utility>

#include "world/ground_field.h"

namespace {

// The field takes exactly one value per grid point, so the springs' random
// choices start at the same place in the sequence for a given seed.
TEST(GroundFieldTest, TakesOneRandValuePerPoint) {
  std::srand(1234);
  for (int i = 0; i < kGroundPointCount; ++i) {
    std::rand();
  }
  const int expectedNext = std::rand();

  std::srand(1234);
  auto field = std::make_unique<GroundField>();
  EXPECT_EQ(std::rand(), expectedNext);
}

TEST(GroundFieldTest, TrianglesCoverTheGridFacingUp) {
  std::srand(99);
  auto field = std::make_unique<GroundField>();
  ASSERT_EQ(kGroundPointCount, 2025);
  ASSERT_EQ(kGroundTriangleCount, 3872);

  std::set<std::pair<int, int>> edges;
  for (int t = 0; t < kGroundTriangleCount; ++t) {
    for (int k = 0; k < 3; ++k) {
      const int a = field->corners[3 * t + k];
      const int b = field->corners[3 * t + (k + 1) % 3];
      ASSERT_GE(a, 0);
      ASSERT_LT(a, kGroundPointCount);
      edges.insert({std::min(a, b), std::max(a, b)});
    }
    const Vector3& n = field->normals[t];
    EXPECT_NEAR(n.length(), 1.0, 1e-5) << "triangle " << t;
    EXPECT_GT(n.y, 0.5f) << "triangle " << t << " does not face up";
  }
  // 44 x 44 cells: 2 * 45 * 44 grid edges and one diagonal per cell.
  EXPECT_EQ(edges.size(), static_cast<size_t>(2 * 45 * 44 + 44 * 44));

  for (const Vector3& p : field->points) {
    EXPECT_GE(p.y, -kGroundWaveHeight);
    EXPECT_LT(p.y, kGroundWaveHeight + kGroundNoiseHeight);
  }
  EXPECT_GT(field->diffuse[1], field->diffuse[0]);  // green
  EXPECT_GT(field->diffuse[1], field->diffuse[2]);
}

}  // namespace
