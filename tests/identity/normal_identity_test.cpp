// The surface view forms each triangle's flat normal inline, in the pass that
// sends it. It must leave exactly the normal that Vector3's operations give:
// normalised cross product of the two edges from vertexA, the length handed
// over as a float, and (0, 0, 0) where the triangle has no area.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "tests/support/gl_context.h"
#include "tests/support/sphere_access.h"

namespace {

std::uint32_t bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

Vector3 expectedNormal(const SurfaceTriangle& t) {
  const Vector3 e1 = Vector3::subtract(*t.vertexB, *t.vertexA);
  const Vector3 e2 = Vector3::subtract(*t.vertexC, *t.vertexA);
  const Vector3 n = Vector3::cross(e1, e2);
  const float length = static_cast<float>(n.length());
  return length > 0.0f ? Vector3::divide(n, length) : Vector3();
}

struct Lattice {
  int nz, nxy;
  float shake;  // displacement of every mass, so no two triangles are alike
};

class NormalIdentityTest : public quivel_test::GlContextTest,
                           public testing::WithParamInterface<Lattice> {};

TEST_P(NormalIdentityTest, SurfaceLeavesVector3sNormalBitForBit) {
  const Lattice l = GetParam();
  auto sphere = makeSphere(SphereConfig{l.nz, l.nxy}).ball;
  std::uint32_t state = 7;
  for (int i = 0; i < sphere->massCount; ++i) {
    Vector3& p = SphereAccess(*sphere).mass(i).position;
    for (float* c : {&p.x, &p.y, &p.z}) {
      state = state * 1664525u + 1013904223u;
      *c += l.shake * (float(state >> 8) / float(1u << 24) - 0.5f);
    }
  }
  // A triangle folded flat: its normal has no direction.
  if (sphere->triangleCount > 0) {
    *sphere->triangle(0).vertexC = *sphere->triangle(0).vertexA;
  }
  sphere->views.surface = true;
  sphere->draw();
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  for (int i = 0; i < sphere->triangleCount; ++i) {
    const Vector3 want = expectedNormal(sphere->triangle(i));
    const Vector3& got = sphere->triangle(i).normal;
    ASSERT_EQ(bits(got.x), bits(want.x)) << "triangle " << i;
    ASSERT_EQ(bits(got.y), bits(want.y)) << "triangle " << i;
    ASSERT_EQ(bits(got.z), bits(want.z)) << "triangle " << i;
  }
  EXPECT_EQ(bits(sphere->triangle(0).normal.x), 0u) << "the flat triangle's normal is +0";
}

// The default ball, a finer shaken one, and rings of one point, whose
// triangles all have two equal vertices.
INSTANTIATE_TEST_SUITE_P(Lattices, NormalIdentityTest,
                         testing::Values(Lattice{10, 10, 0.0f}, Lattice{40, 37, 0.8f},
                                         Lattice{6, 1, 0.5f}));

}  // namespace
