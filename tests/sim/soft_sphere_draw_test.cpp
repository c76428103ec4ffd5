// The sphere's five views, captured in feedback mode from the real OpenGL
// context: which primitives each view sends, in which order, with which
// colours and end points, and the flat normals the surface leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "tests/support/feedback.h"
#include "tests/support/gl_context.h"
#include "tests/support/sphere_access.h"

namespace {

struct Rgb {
  float r, g, b;
};

// The tests tell the views apart by these colours alone, so any two must differ by more than
// sameColour's tolerance in at least one channel.
constexpr Rgb kOuterSpring{0.5f, 0.6f, 0.9f};
constexpr Rgb kInnerSpring{0.5f, 0.9f, 0.9f};
constexpr Rgb kBetweenSprings{0.5f, 0.3f, 0.5f};
constexpr Rgb kOverStretched{1.0f, 0.3f, 0.3f};
constexpr Rgb kForce{0.9f, 0.2f, 0.3f};
constexpr Rgb kVelocity{0.2f, 0.8f, 0.3f};
constexpr Rgb kBox{0.2f, 0.3f, 0.2f};

bool sameColour(const FeedbackVertex& v, const Rgb& c) {
  // Feedback colours pass through the fixed-point colour path: allow a step.
  return std::fabs(v.colour[0] - c.r) < 2e-3f && std::fabs(v.colour[1] - c.g) < 2e-3f &&
         std::fabs(v.colour[2] - c.b) < 2e-3f;
}

// With the orthographic projection below, window (x, y) = world (x + 400, y + 300).
Vector3 world(const FeedbackVertex& v) {
  // The depth range is -1000 to 1000 and window depth grows away from the viewer, so depth 0.5 is
  // world z 0 and depth 0.495 is world z 10.
  return Vector3(v.x - 400.0f, v.y - 300.0f, static_cast<float>(1000.0 * (1.0 - 2.0 * v.z)));
}

void expectAt(const FeedbackVertex& v, const Vector3& p, const std::string& what) {
  const Vector3 w = world(v);
  EXPECT_NEAR(w.x, p.x, 1e-3f) << what;
  EXPECT_NEAR(w.y, p.y, 1e-3f) << what;
  EXPECT_NEAR(w.z, p.z, 2e-2f) << what;  // depth has fewer bits
}

// The GL context is opened once and its state outlives a test, so SetUp installs the projection
// that world() inverts and TearDown puts back culling, lighting and the usual viewport setup.
// Tests change masses and springs through SphereAccess, then capture one draw; no test steps the
// simulation, so what they set is what gets drawn.
class SphereDrawTest : public ::testing::Test {
 protected:
  std::unique_ptr<SoftSphere> sphere;

  void SetUp() override {
    quivel_test::openWindowOnce();
    // One world unit per pixel, the origin at the window's centre, nothing clipped.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-400.0, 400.0, -300.0, 300.0, -1000.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Culled polygons never reach the feedback buffer, so with culling on the triangles facing
    // away would be missing from the counts.
    glDisable(GL_CULL_FACE);
    build(10, 10);
  }

  void TearDown() override {
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    reshape(ShellState{}, kWindowWidth, kWindowHeight);
  }

  void build(int nxy, int nz) {
    // SphereConfig takes nz first, the reverse of build's own order. The centre must stay at the
    // origin, because the normals test treats a point's position as its outward direction.
    sphere = makeSphere(SphereConfig{nz, nxy}, Vector3(0.0f, 0.0f, 0.0f)).ball;
    ASSERT_NE(sphere, nullptr);
  }

  // Only the given views on, lit or not as the scene would have it.
  std::vector<FeedbackPrimitive> capture(bool springs, bool forces, bool velocities, bool box,
                                         bool surface, bool lighting = false) {
    // All five flags are written on each call, so nothing stays on from an earlier capture or from
    // the constructor.
    sphere->views.springs = springs;
    sphere->views.forces = forces;
    sphere->views.velocities = velocities;
    sphere->views.box = box;
    sphere->views.surface = surface;
    if (lighting) {
      glEnable(GL_LIGHTING);
    } else {
      // With lighting on, feedback reports the lit colour instead of the one set by glColor, so
      // tests that compare line colours must leave it off.
      glDisable(GL_LIGHTING);
    }
    return captureFeedback([&] { sphere->draw(); });
  }

  // Reads the width the last draw left behind, so it says something about a view only right after
  // a capture in which that view alone was on.
  static float lineWidth() {
    GLfloat w = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &w);
    return w;
  }
};

TEST_F(SphereDrawTest, FreshSphereDrawsOnlyItsSurface) {
  const auto prims = captureFeedback([&] { sphere->draw(); });  // the flags as constructed
  // Here that is 2 * 10 * 9.
  ASSERT_EQ(prims.size(), 180u);                                // 2 * NXY * (NZ - 1)
  for (const auto& p : prims) {
    ASSERT_EQ(p.kind, FeedbackPrimitive::Polygon);
    ASSERT_EQ(p.vertices.size(), 3u);
  }
}

TEST_F(SphereDrawTest, SpringsAreColouredBySlotAndStretch) {
  // One flagged slot in each colour range shows that the over-stretched colour wins over all three
  // normal ones. The flag is set by hand; the springs keep their length.
  SphereAccess(*sphere).spring(7).overStretched = true;    // outer shell
  SphereAccess(*sphere).spring(300).overStretched = true;  // inner shell
  SphereAccess(*sphere).spring(700).overStretched = true;  // between the shells
  const auto prims = capture(true, false, false, false, false);
  ASSERT_EQ(static_cast<int>(prims.size()), sphere->springCount);
  ASSERT_EQ(sphere->shellSpringCount, 560);
  for (int i = 0; i < sphere->springCount; ++i) {
    const FeedbackPrimitive& p = prims[i];
    ASSERT_EQ(p.kind, FeedbackPrimitive::Line);
    // Shell springs fill slots 0 to 559, half for each shell, and the springs between the shells
    // take 560 to 759. Slot 279 is thus the last outer one and 280 the first inner one.
    const Rgb expected = (i == 7 || i == 300 || i == 700) ? kOverStretched
                         : i >= 560                       ? kBetweenSprings
                         : i >= 280                       ? kInnerSpring
                                                          : kOuterSpring;
    EXPECT_TRUE(sameColour(p.vertices[0], expected)) << "slot " << i;
    expectAt(p.vertices[0], sphere->spring(i).massA->position,
             "massA of slot " + std::to_string(i));
    expectAt(p.vertices[1], sphere->spring(i).massB->position,
             "massB of slot " + std::to_string(i));
  }
  EXPECT_NEAR(lineWidth(), 0.1f, 1e-6f);
  EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
}

// A spring with force (1, 0, 0) between masses at (0, 0, 0) and (2, 0, 0)
// shows the force ten times enlarged at each end.
TEST_F(SphereDrawTest, ForcesAreTenTimesEnlargedAtBothEnds) {
  // Each spring sends two lines in slot order, so slot 0 owns prims[0] and prims[1]. Other springs
  // may share the moved masses, so only the colour and number of their lines are checked.
  Spring& s = SphereAccess(*sphere).spring(0);
  s.massA->position = Vector3(0.0f, 0.0f, 0.0f);
  s.massB->position = Vector3(2.0f, 0.0f, 0.0f);
  s.force = Vector3(1.0f, 0.0f, 0.0f);
  const auto prims = capture(false, true, false, false, false);
  ASSERT_EQ(static_cast<int>(prims.size()), 2 * sphere->springCount);
  expectAt(prims[0].vertices[0], Vector3(0, 0, 0), "massA");
  expectAt(prims[0].vertices[1], Vector3(10, 0, 0), "massA + 10 force");
  expectAt(prims[1].vertices[0], Vector3(2, 0, 0), "massB");
  // The force is subtracted at massB, so the line starts at 2 and runs back to 2 - 10 = -8.
  expectAt(prims[1].vertices[1], Vector3(-8, 0, 0), "massB - 10 force");
  for (const auto& p : prims) {
    ASSERT_TRUE(sameColour(p.vertices[0], kForce));
  }
  EXPECT_NEAR(lineWidth(), 0.9f, 1e-6f);
}

TEST_F(SphereDrawTest, VelocitiesAreDrawnAtScaleOne) {
  Spring& s = SphereAccess(*sphere).spring(5);
  const Vector3 a = s.massA->position;
  const Vector3 b = s.massB->position;
  s.relativeVelocity = Vector3(0.0f, 3.0f, -1.0f);
  const auto prims = capture(false, false, true, false, false);
  ASSERT_EQ(static_cast<int>(prims.size()), 2 * sphere->springCount);
  // Two lines per spring put slot 5 at prims[10] for its massA end and prims[11] for its massB
  // end.
  expectAt(prims[10].vertices[0], a, "massA");
  expectAt(prims[10].vertices[1], Vector3(a.x, a.y + 3.0f, a.z - 1.0f), "massA + v");
  expectAt(prims[11].vertices[0], b, "massB");
  expectAt(prims[11].vertices[1], Vector3(b.x, b.y - 3.0f, b.z + 1.0f), "massB - v");
  for (const auto& p : prims) {
    ASSERT_TRUE(sameColour(p.vertices[0], kVelocity));
  }
}

TEST_F(SphereDrawTest, BoxLinksOppositeCornersThenLoopsEachFace) {
  const auto prims = capture(false, false, false, true, false);
  ASSERT_EQ(prims.size(), 12u);
  const Vector3* c = sphere->boxCorners;
  // Four links join corner i to corner i + 4, then each face of four corners closes on itself,
  // which gives 4 + 4 + 4 = 12 segments. The direction of each segment is checked too, as start
  // and end are compared separately.
  const int ends[12][2] = {{0, 4}, {1, 5}, {2, 6}, {3, 7}, {0, 1}, {1, 2},
                           {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}};
  for (int i = 0; i < 12; ++i) {
    ASSERT_EQ(prims[i].kind, FeedbackPrimitive::Line);
    EXPECT_TRUE(sameColour(prims[i].vertices[0], kBox)) << "segment " << i;
    expectAt(prims[i].vertices[0], c[ends[i][0]], "segment " + std::to_string(i) + " start");
    expectAt(prims[i].vertices[1], c[ends[i][1]], "segment " + std::to_string(i) + " end");
  }
}

// All five views at once come out as springs, forces, velocities, box and
// surface, in that order.
TEST_F(SphereDrawTest, ViewsAreDrawnInTheirFixedOrder) {
  for (int i = 0; i < sphere->springCount; ++i) {
    SphereAccess(*sphere).spring(i).force = Vector3(0.1f, 0.0f, 0.0f);
    SphereAccess(*sphere).spring(i).relativeVelocity = Vector3(0.0f, 0.5f, 0.0f);
  }
  const auto prims = capture(true, true, true, true, true);
  enum Group { Springs, Forces, Velocities, Box, Surface, Unknown };
  auto group = [](const FeedbackPrimitive& p) {
    // The surface is recognised by its primitive kind, before any colour is looked at, since only
    // the surface sends polygons. A line in an unlisted colour, the over-stretched one included,
    // becomes Unknown and breaks the expected runs.
    if (p.kind == FeedbackPrimitive::Polygon) {
      return Surface;
    }
    const FeedbackVertex& v = p.vertices[0];
    if (sameColour(v, kOuterSpring) || sameColour(v, kInnerSpring) ||
        sameColour(v, kBetweenSprings)) {
      return Springs;
    }
    if (sameColour(v, kForce)) {
      return Forces;
    }
    if (sameColour(v, kVelocity)) {
      return Velocities;
    }
    if (sameColour(v, kBox)) {
      return Box;
    }
    return Unknown;
  };
  // Neighbouring primitives of one group are folded into a run with its length. Views that
  // interleaved or came twice would give more than five runs, so one comparison checks both order
  // and counts.
  std::vector<std::pair<Group, int>> runs;
  for (const auto& p : prims) {
    const Group g = group(p);
    if (runs.empty() || runs.back().first != g) {
      runs.push_back({g, 0});
    }
    ++runs.back().second;
  }
  const std::vector<std::pair<Group, int>> expected = {
      {Springs, 760}, {Forces, 1520}, {Velocities, 1520}, {Box, 12}, {Surface, 180}};
  EXPECT_EQ(runs, expected);
}

TEST_F(SphereDrawTest, SurfaceNormalsPointOutwardAndFollowTheMasses) {
  // The capture is made for its side effect: drawing the surface recomputes the normal stored in
  // each triangle, and the returned primitives are not needed.
  capture(false, false, false, false, true, true);
  for (int i = 0; i < sphere->triangleCount; ++i) {
    const SurfaceTriangle& t = sphere->triangle(i);
    EXPECT_NEAR(t.normal.length(), 1.0, 1e-5) << "triangle " << i;
    // The sum of the corners is three times the centroid, which is enough here because only the
    // sign of the dot product counts.
    const Vector3 middle = Vector3::add(*t.vertexA, Vector3::add(*t.vertexB, *t.vertexC));
    EXPECT_GT(Vector3::dot(t.normal, middle), 0.0) << "triangle " << i << " faces inward";
  }

  // Pull mass 0 far out along z: the next frame's normals follow it.
  SurfaceTriangle& t0 = SphereAccess(*sphere).triangle(1);  // (0, 0, 0), (0, 1, 0), (0, 1, 1)
  // Triangles point at the masses' own positions instead of holding copies. The test relies on it:
  // moving mass 0 below moves this vertex with no other update.
  ASSERT_EQ(t0.vertexA, &sphere->mass(0).position);
  const Vector3 before = t0.normal;
  SphereAccess(*sphere).mass(0).position.z += 30.0f;
  capture(false, false, false, false, true, true);
  // The order of the two edges fixes the sign, so this also checks that the normal keeps the
  // winding A, B, C.
  const Vector3 n = Vector3::cross(Vector3::subtract(*t0.vertexB, *t0.vertexA),
                                   Vector3::subtract(*t0.vertexC, *t0.vertexA));
  const double len = n.length();
  EXPECT_NEAR(t0.normal.x, n.x / len, 1e-5);
  EXPECT_NEAR(t0.normal.y, n.y / len, 1e-5);
  EXPECT_NEAR(t0.normal.z, n.z / len, 1e-5);
  // Makes sure the pull really turned the normal, as otherwise the matches above could hold for a
  // stale one.
  EXPECT_GT(std::fabs(t0.normal.z - before.z), 0.1f);
}

// With NXY = 1 every triangle has two coinciding vertices: its normal is
// (0, 0, 0), never NaN, and the lit colour sent for it stays finite.
TEST_F(SphereDrawTest, DegenerateTrianglesGetAZeroNormal) {
  // Replaces the 10 by 10 sphere from SetUp. One mass per ring is its own neighbour, so two
  // corners coincide and the cross product has length 0, which must not be divided by. The count
  // is 2 * 1 * (3 - 1) = 4.
  build(1, 3);
  ASSERT_EQ(sphere->triangleCount, 4);
  for (int i = 0; i < sphere->triangleCount; ++i) {
    SphereAccess(*sphere).triangle(i).normal = Vector3(7.0f, 7.0f, 7.0f);  // must be overwritten
  }
  const auto prims = capture(false, false, false, false, true, true);
  for (int i = 0; i < sphere->triangleCount; ++i) {
    const Vector3& n = sphere->triangle(i).normal;
    EXPECT_EQ(n.x, 0.0f) << "triangle " << i;
    EXPECT_EQ(n.y, 0.0f) << "triangle " << i;
    EXPECT_EQ(n.z, 0.0f) << "triangle " << i;
  }
  for (const auto& p : prims) {
    for (const auto& v : p.vertices) {
      // The lit colour is computed from the normal, so a NaN there would show up here as well.
      for (float c : v.colour) {
        EXPECT_TRUE(std::isfinite(c));
      }
    }
  }
}

TEST_F(SphereDrawTest, LeavesTheModelviewMatrixAsItFoundIt) {
  // A matrix other than the identity is needed, or a draw that merely reset the matrix at its end
  // would pass.
  glTranslatef(3.0f, -2.0f, 1.0f);
  float before[16];
  float after[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, before);
  const int depth = quivel_test::modelviewDepth();
  // The surface flag is on from construction, so all five views are drawn.
  sphere->views.springs = sphere->views.forces = sphere->views.velocities = sphere->views.box =
      true;
  sphere->draw();
  glGetFloatv(GL_MODELVIEW_MATRIX, after);
  // The depth is compared as well because an extra push leaves an equal matrix on top and would go
  // unnoticed by the element check.
  EXPECT_EQ(quivel_test::modelviewDepth(), depth);
  for (int i = 0; i < 16; ++i) {
    // Equality is exact: a saved and restored matrix comes back bit for bit, while undoing a
    // translation by its opposite could leave rounding.
    EXPECT_EQ(before[i], after[i]) << "element " << i;
  }
  GLfloat diffuse[4];
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);  // the sphere's material stays set
  EXPECT_FLOAT_EQ(diffuse[0], 1.0f);
  EXPECT_FLOAT_EQ(diffuse[1], 0.6f);
  EXPECT_FLOAT_EQ(diffuse[2], 0.3f);
}

}  // namespace
