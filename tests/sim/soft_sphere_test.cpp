/*
 * Tests SoftSphere: its lattice of masses, springs and triangles, its step, the refusal of sizes
 * that cannot be built, and retuning while it runs. Balls come from makeSphere, often through
 * buildSphere, and many expected values are worked out by hand from the index layout. The push
 * tests compare a pushed ball with an unpushed twin of the same configuration, so that spring
 * effects cancel out and only the push is left. Where a test captures a standard stream, the
 * capture starts before the build and ends before the next one starts, since googletest allows one
 * capture of a stream at a time.
 */
#include "sim/soft_sphere.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <set>
#include <utility>

#include "sim/soft_sphere_avx2.h"
#include "sim/sphere_build.h"
#include "tests/support/memory_log.h"
#include "tests/support/sphere_access.h"

namespace {

// The scene's centre and configuration defaults, with ks and kd picked so
// that their halving at 0.5 per mass is exact.
std::unique_ptr<SoftSphere> buildSphere(int nz, int nxy, float forceDamp = 100, float ks = 0.5f,
                                        float kd = 0.25f, float drag = 0.95f,
                                        std::FILE* log = nullptr) {
  // Brace initialisation fills the fields in order and stops at kd. Drag comes after other fields,
  // which keep their defaults, so it is set by name.
  SphereConfig config{nz, nxy, forceDamp, ks, kd};
  config.drag = drag;
  return makeSphere(config, kSceneCentre, log).ball;  // null when refused
}

// Masses are numbered ring by ring, the outer shell first: index = shell * NZ * NXY + ring * NXY +
// point. At NZ 3 and NXY 4, the inner shell's ring 1, point 0 is 12 + 4 + 0 = 16.
int indexOf(const SoftSphere& s, const Mass* m) {
  return s.massIndex(m);
}

// A tolerance of 0 demands equality, which the tests use for fields that must still be exactly
// zero.
void expectVector(const Vector3& v, float x, float y, float z, float tolerance) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

// ---- The NZ = 3, NXY = 4 lattice, small enough to check slot by slot.

class SmallLattice : public testing::Test {
 protected:
  void SetUp() override {
    const quivel_test::MemoryLog sink;
    sphere = buildSphere(3, 4, 100, 0.5f, 0.25f, 0.95f, sink.file());
    // The sink dies with this function, so its text is copied into the fixture for the tests to
    // read.
    log = sink.text();
  }
  // Keeps the order massA, massB, so a test can also pin down which end of the spring comes first.
  std::pair<int, int> ends(int slot) const {
    return {indexOf(*sphere, sphere->spring(slot).massA),
            indexOf(*sphere, sphere->spring(slot).massB)};
  }
  std::unique_ptr<SoftSphere> sphere;
  std::string log;
};

// A ball built without a log writes nothing anywhere: the tools build their
// balls so, and the lines stay quivel's start-up's own.
TEST(SphereLog, WithoutALogNothingIsWritten) {
  // Both streams are captured around a successful and a refused build, so that neither outcome can
  // print when no log is passed.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  const auto built = buildSphere(3, 4);
  const auto refused = buildSphere(0, 4);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_NE(built, nullptr);
  EXPECT_EQ(refused, nullptr);
}

TEST_F(SmallLattice, CountsWeightsAndLog) {
  // SetUp does not check the build, so a refused one must stop the test here, before the pointer
  // is used.
  ASSERT_NE(sphere, nullptr);
  EXPECT_EQ(log, "Sphere init...finished\n");
  EXPECT_EQ(sphere->massCount, 24);
  // Each shell has 12 ring springs (3 * 4) and 8 meridian and 8 diagonal ones (2 * 4 each), so two
  // shells give 56. Another 12 radial and 12 cross springs between the shells make 80.
  EXPECT_EQ(sphere->shellSpringCount, 56);
  EXPECT_EQ(sphere->springCount, 80);
  EXPECT_EQ(sphere->triangleCount, 16);
  for (int i = 0; i < sphere->massCount; ++i) {
    // The division is done in double and narrowed once, so the comparison can be exact.
    EXPECT_EQ(sphere->mass(i).mass, float(100.0 / 24)) << i;
    EXPECT_EQ(sphere->mass(i).drag, 0.95f);
  }
}

TEST_F(SmallLattice, MassesStandAtTheirPlacedPointsAtRest) {
  // Ring r stands at 180 * (r + 1) / (NZ + 1) degrees from +Z, so ring 1 of 3 is the equator. The
  // outer radius of 10 puts point 0 at 20 + 10 = 30, and the inner radius of two thirds of that
  // puts it at 26.6667.
  expectVector(sphere->mass(4).position, 30, 15, 40, 1e-5f);         // outer, ring 1, point 0
  expectVector(sphere->mass(16).position, 26.6667f, 15, 40, 1e-4f);  // inner, ring 1, point 0
  // Ring 0 at 45 degrees from +Z, point 1 a quarter turn on from +X.
  expectVector(sphere->mass(1).position, 20, 15 + 10 * std::sqrt(0.5f), 40 + 10 * std::sqrt(0.5f),
               1e-4f);
  for (int i = 0; i < sphere->massCount; ++i) {
    const Mass& m = sphere->mass(i);
    // A new ball has its next position equal to its position, so the first step has no jump to
    // take over.
    EXPECT_EQ(m.position.x, m.nextPosition.x);
    EXPECT_EQ(m.position.y, m.nextPosition.y);
    EXPECT_EQ(m.position.z, m.nextPosition.z);
    expectVector(m.velocity, 0, 0, 0, 0);
    expectVector(m.force, 0, 0, 0, 0);
  }
}

TEST_F(SmallLattice, SpringSlotsJoinTheirFixedPairs) {
  struct Slot {
    int slot, a, b;
  };
  // Slots run by kind: per shell 12 ring, 8 meridian and 8 diagonal springs, then 12 radial and 12
  // cross. The outer shell therefore starts at 0, the inner at 28, the radial springs at 56 and
  // the cross springs at 68.
  const Slot slots[] = {
      {0, 0, 1},    {3, 3, 0},     // ring springs, the last one wrapping
      {12, 0, 4},   {19, 7, 11},   // meridian
      {20, 0, 5},   {23, 3, 4},    // diagonal, wrapping to point 0 of the next ring
      {28, 12, 13}, {40, 12, 16},  // the inner shell in the same pattern
      {56, 0, 12},  {67, 11, 23},  // radial
      {68, 1, 12},  {71, 0, 15},   // cross, wrapping
  };
  for (const Slot& s : slots) {
    EXPECT_EQ(ends(s.slot), std::make_pair(s.a, s.b)) << "slot " << s.slot;
  }
  std::set<std::pair<int, int>> pairs;
  for (int i = 0; i < sphere->springCount; ++i) {
    auto e = ends(i);
    // Ordering the two ends makes a-b and b-a the same key, so a spring laid twice in opposite
    // directions would also shrink the set.
    pairs.insert({std::min(e.first, e.second), std::max(e.first, e.second)});
  }
  EXPECT_EQ(pairs.size(), size_t(sphere->springCount)) << "no two slots join the same pair";
}

TEST_F(SmallLattice, EverySpringStartsRelaxedAtItsPlacedLength) {
  for (int i = 0; i < sphere->springCount; ++i) {
    const Spring& s = sphere->spring(i);
    // The length stays in double until the comparison, because the expected rest and maximum
    // lengths are each rounded to float once. Multiplying an already rounded rest length could
    // differ in the last bit.
    const double length = Vector3::subtract(s.massB->position, s.massA->position).length();
    EXPECT_EQ(s.restLength, float(length)) << i;
    EXPECT_EQ(s.maxLength, float(length * 4.0)) << i;
    EXPECT_EQ(s.ks, 0.5f) << "masses of 100/24 leave ks alone";
    EXPECT_EQ(s.kd, 0.25f);
  }
}

TEST_F(SmallLattice, TrianglesPointIntoTheOuterMassesPositions) {
  // Finds a mass by the address of its position, not by its value: the triangles must point at the
  // live positions in order to follow the ball. An address that belongs to no mass gives -1, which
  // the range check below rejects.
  auto vertex = [&](Vector3* v) {
    for (int i = 0; i < sphere->massCount; ++i) {
      if (v == &sphere->mass(i).position) {
        return i;
      }
    }
    return -1;
  };
  // Each point of a ring gives two triangles towards the next ring, so 6 and 7 belong to point 3.
  // This is the patch that wraps round from point 3 to point 0, where an index error would show
  // first.
  const SurfaceTriangle& t6 = sphere->triangle(6);
  const SurfaceTriangle& t7 = sphere->triangle(7);
  EXPECT_EQ(vertex(t6.vertexA), 0);
  EXPECT_EQ(vertex(t6.vertexB), 3);
  EXPECT_EQ(vertex(t6.vertexC), 4);
  EXPECT_EQ(vertex(t7.vertexA), 3);
  EXPECT_EQ(vertex(t7.vertexB), 7);
  EXPECT_EQ(vertex(t7.vertexC), 4);
  for (int i = 0; i < sphere->triangleCount; ++i) {
    const SurfaceTriangle& t = sphere->triangle(i);
    for (Vector3* v : {t.vertexA, t.vertexB, t.vertexC}) {
      const int m = vertex(v);
      EXPECT_TRUE(m >= 0 && m < 12) << "triangle " << i << " must use the outer shell";
    }
    // The build leaves the normals at zero.
    expectVector(t.normal, 0, 0, 0, 0);
  }
}

// ---- The default lattice.

class DefaultLattice : public testing::Test {
 protected:
  void SetUp() override {
    testing::internal::CaptureStderr();
    sphere = buildSphere(10, 10);
    // The returned text is dropped; the call is needed to end the capture and give stderr back.
    testing::internal::GetCapturedStderr();
  }
  std::unique_ptr<SoftSphere> sphere;
};

TEST_F(DefaultLattice, CountsMassesAndMaterial) {
  EXPECT_EQ(sphere->massCount, 200);
  EXPECT_EQ(sphere->shellSpringCount, 560);
  EXPECT_EQ(sphere->springCount, 760);
  EXPECT_EQ(sphere->triangleCount, 180);
  EXPECT_EQ(sphere->mass(0).mass, 0.5f);
  EXPECT_EQ(sphere->spring(0).ks, 0.25f) << "mean mass 0.5 halves ks";
  EXPECT_EQ(sphere->spring(759).kd, 0.125f) << "and kd";
  EXPECT_NEAR(sphere->mass(0).position.z, 49.5949f, 1e-3f) << "ring 0 is nearest +Z";
  EXPECT_TRUE(sphere->views.surface);
  EXPECT_FALSE(sphere->views.springs || sphere->views.forces || sphere->views.velocities ||
               sphere->views.box);
  const float diffuse[4] = {1.0f, 0.6f, 0.3f, 1.0f};
  const float ambient[4] = {0.05f, 0.05f, 0.02f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(sphere->diffuse[i], diffuse[i]);
    EXPECT_EQ(sphere->ambient[i], ambient[i]);
  }
}

TEST_F(DefaultLattice, SpringRangesAreOuterShellInnerShellAndBetween) {
  for (int i = 0; i < sphere->springCount; ++i) {
    const int a = indexOf(*sphere, sphere->spring(i).massA);
    const int b = indexOf(*sphere, sphere->spring(i).massB);
    // The 560 shell springs split evenly, 280 to a shell, and the 100 outer masses come before the
    // 100 inner ones.
    if (i < 280) {
      EXPECT_TRUE(a < 100 && b < 100) << i;
    } else if (i < 560) {
      EXPECT_TRUE(a >= 100 && b >= 100) << i;
    } else {
      EXPECT_TRUE(a < 100 && b >= 100) << i << ": outer end first";
    }
  }
}

TEST_F(DefaultLattice, BoxCornersGoAroundTheTwoXFaces) {
  // Worked from the 10 by 10 lattice about (20, 15, 40): the rings nearest the equator have radius
  // 10 * sin(98.18 degrees) = 9.8982, which gives x. Their points at 72 degrees reach 9.4138 in y,
  // and ring 0 reaches 10 * cos(16.36 degrees) = 9.5949 in z.
  const float lo[3] = {10.1018f, 5.5862f, 30.4051f};
  const float hi[3] = {29.8982f, 24.4138f, 49.5949f};
  const int bits[8][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0},
                          {1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}};
  for (int c = 0; c < 8; ++c) {
    const Vector3& v = sphere->boxCorners[c];
    EXPECT_NEAR(v.x, bits[c][0] ? hi[0] : lo[0], 1e-3f) << "corner " << c;
    EXPECT_NEAR(v.y, bits[c][1] ? hi[1] : lo[1], 1e-3f) << "corner " << c;
    EXPECT_NEAR(v.z, bits[c][2] ? hi[2] : lo[2], 1e-3f) << "corner " << c;
  }
}

TEST_F(DefaultLattice, BoundingBoxFollowsTheMassesExtremes) {
  // One outer and one inner mass are moved, so both shells must count towards the box. Together
  // they set four of the six sides; the lowest y and highest z must still come from masses that
  // stayed put.
  SphereAccess(*sphere).mass(37).position = Vector3(-5, 100, 41);
  SphereAccess(*sphere).mass(150).position = Vector3(50, 14, -7);
  sphere->updateBoundingBox();
  expectVector(sphere->boxCorners[0], -5, 5.5862f, -7, 1e-3f);
  expectVector(sphere->boxCorners[6], 50, 100, 49.5949f, 1e-3f);
  expectVector(sphere->boxCorners[5], 50, 5.5862f, 49.5949f, 1e-3f);
}

TEST_F(DefaultLattice, SurfaceFacesOutward) {
  for (int i = 0; i < sphere->triangleCount; ++i) {
    const SurfaceTriangle& t = sphere->triangle(i);
    // The winding A, B, C decides the sign of this cross product. It has to point the same way as
    // the line from the centre to the triangle, or the surface would be inside out.
    const Vector3 n = Vector3::cross(Vector3::subtract(*t.vertexB, *t.vertexA),
                                     Vector3::subtract(*t.vertexC, *t.vertexA));
    EXPECT_GT(Vector3::dot(n, Vector3::subtract(*t.vertexA, sphere->centre)), 0.0) << i;
  }
}

// ---- The step.

// Sets P as steering would and steps; a twin without the push shows what the
// push alone changed.
void pushAndStep(SoftSphere& s, const Vector3& p) {
  s.setPosition(p);
  s.step();
}

TEST_F(DefaultLattice, PushAdvancesRingZeroByOneHundredthAlongP) {
  auto twin = buildSphere(10, 10);
  pushAndStep(*sphere, Vector3(0, 0, 1.4f));
  twin->step();
  for (int i = 0; i < sphere->massCount; ++i) {
    // Subtracting the twin leaves the push alone: 1.4 / (100 * 1.4) = 0.01 for the ten masses of
    // ring 0, and exactly nothing for the others.
    const float dz = sphere->mass(i).nextPosition.z - twin->mass(i).nextPosition.z;
    if (i < 10) {
      EXPECT_NEAR(dz, 0.01f, 1e-5f) << i;
    } else {
      EXPECT_EQ(dz, 0.0f) << i;
    }
    EXPECT_EQ(sphere->mass(i).nextPosition.x, twin->mass(i).nextPosition.x);
  }
}

TEST_F(DefaultLattice, StepWithoutSteeringLeavesTheBallAtRest) {
  // With every spring at its rest length there is no force to start a motion, so 20 steps may add
  // no more than rounding.
  for (int t = 0; t < 20; ++t) {
    sphere->step();
  }
  auto fresh = buildSphere(10, 10);
  for (int i = 0; i < sphere->massCount; ++i) {
    expectVector(sphere->mass(i).position, fresh->mass(i).position.x, fresh->mass(i).position.y,
                 fresh->mass(i).position.z, 1e-4f);
  }
}

TEST_F(DefaultLattice, StepLeavesTheTransformExactlyTheIdentity) {
  EXPECT_EQ(sphere->elements[10], -1.0f) << "as constructed, before the first step";
  for (int t = 0; t < 3; ++t) {
    // Steering before each step makes the test cover a ball that is being turned and moved, not
    // just one left untouched.
    sphere->steer(130, -250, 40, 1.4f, -2.8f, 1.4f);
    sphere->step();
    for (int i = 0; i < 16; ++i) {
      // In a 4 by 4 matrix stored as 16 values, the diagonal sits at 0, 5, 10 and 15, the
      // multiples of 5.
      EXPECT_EQ(sphere->elements[i], (i % 5 == 0) ? 1.0f : 0.0f) << "element " << i;
    }
  }
}

TEST_F(DefaultLattice, StepRefitsTheBox) {
  pushAndStep(*sphere, Vector3(0, 0, 140));  // a large push, so ring 0 leaves the box
  sphere->step();                            // its nextPosition becomes position
  float maxZ = sphere->mass(0).position.z;
  for (int i = 1; i < sphere->massCount; ++i) {
    maxZ = std::max(maxZ, sphere->mass(i).position.z);
  }
  // A push of 140 moves ring 0 by 140 / (100 * 1.4) = 1, from 49.5949 to about 50.5949, so 50.5 is
  // only passed if the push arrived in position. Corner 6 is the one with all three maxima.
  EXPECT_GT(maxZ, 50.5f);
  EXPECT_EQ(sphere->boxCorners[6].z, maxZ);
}

// Which masses each push term reaches, by NZ, at NXY = 4: term B pushes along
// P; term A, where its weight is -1, pulls against P with 1/NXY of that push.
struct PushCase {
  int nz;
  int pushedEnd;               // term B: masses 0 .. pushedEnd - 1
  int pulledBegin, pulledEnd;  // term A with weight -1
};

class PushTerms : public testing::TestWithParam<PushCase> {};

TEST_P(PushTerms, ReachOnlyTheirMasses) {
  const PushCase& c = GetParam();
  const int n = 4;
  testing::internal::CaptureStderr();
  auto pushed = buildSphere(c.nz, n);
  auto still = buildSphere(c.nz, n);
  testing::internal::GetCapturedStderr();
  const Vector3 p(0.7f, -1.4f, 2.1f);
  pushAndStep(*pushed, p);
  still->step();
  // With P.x = 0.7 a pushed mass moves by 0.7 / 140 = 0.005, and a pulled one by a quarter of that
  // the other way, -0.00125.
  const double full = 1.0 / (100.0 * 1.4f);  // velocity per unit of P, before drag
  for (int i = 0; i < pushed->massCount; ++i) {
    double want = 0;
    if (i < c.pushedEnd) {
      want = full;
    } else if (i >= c.pulledBegin && i < c.pulledEnd) {
      want = -full / n;
    }
    const Mass& a = pushed->mass(i);
    const Mass& b = still->mass(i);
    const double dx = a.nextPosition.x - b.nextPosition.x;
    const double dy = a.nextPosition.y - b.nextPosition.y;
    const double dz = a.nextPosition.z - b.nextPosition.z;
    // A mass that no term reaches goes through the same arithmetic in both balls, so its
    // difference must be exactly zero. The others get 1e-5, since floats near 40 are already about
    // 4e-6 apart.
    if (want == 0) {
      EXPECT_TRUE(dx == 0 && dy == 0 && dz == 0) << "mass " << i << " is reached by no term";
    } else {
      EXPECT_NEAR(dx, p.x * want, 1e-5) << "mass " << i;
      EXPECT_NEAR(dy, p.y * want, 1e-5) << "mass " << i;
      EXPECT_NEAR(dz, p.z * want, 1e-5) << "mass " << i;
    }
  }
}

// With rings of 4, an end of 8 means two whole rings. The pull begins at 9 and not at 8 because
// the first point of the third ring is left out.
INSTANTIATE_TEST_SUITE_P(ByRingCount, PushTerms,
                         testing::Values(PushCase{1, 4, 0, 0}, PushCase{10, 4, 0, 0},
                                         PushCase{36, 4, 0, 0},  // term A with weight 0
                                         PushCase{72, 4, 0, 0},  // again weight 0
                                         PushCase{80, 8, 0, 0},  // term B reaches two rings
                                         PushCase{108, 8, 9, 12}, PushCase{119, 8, 9, 12}),
                         [](const testing::TestParamInfo<PushCase>& info) {
                           // The name holds only NZ, so two cases with the same NZ would clash:
                           // googletest wants the names in a suite to be unique.
                           return "NZ" + std::to_string(info.param.nz);
                         });

TEST(PushTermsAtDefaultWidth, NZ108PushesTwoRingsAndPullsTheThird) {
  testing::internal::CaptureStderr();
  auto pushed = buildSphere(108, 10);
  auto still = buildSphere(108, 10);
  testing::internal::GetCapturedStderr();
  pushAndStep(*pushed, Vector3(0, 1.4f, 0));
  still->step();
  auto dy = [&](int i) { return pushed->mass(i).nextPosition.y - still->mass(i).nextPosition.y; };
  // The push is 1.4 / 140 = 0.01 and the pull a tenth of it, as NXY is 10. Mass 20, the first
  // point of the third ring, is not pulled, and mass 30 already belongs to the fourth ring.
  for (int i = 0; i < 20; ++i) {
    EXPECT_NEAR(dy(i), 0.01, 1e-5) << i;
  }
  EXPECT_EQ(dy(20), 0.0f);
  for (int i = 21; i < 30; ++i) {
    EXPECT_NEAR(dy(i), -0.001, 1e-5) << i;
  }
  EXPECT_EQ(dy(30), 0.0f);
}

// ---- Degenerate but valid lattices.

struct ShapeCase {
  int nz, nxy;
};

class SmallShapes : public testing::TestWithParam<ShapeCase> {};

TEST_P(SmallShapes, BuildWithinTheListsAndStepWithoutFault) {
  const ShapeCase& c = GetParam();
  testing::internal::CaptureStderr();
  auto s = buildSphere(c.nz, c.nxy, 100, 0.5f, 0.25f, 0.95f, stderr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Sphere init...finished\n");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->massCount, 2 * c.nxy * c.nz);
  // Per shell there are NZ * NXY ring springs and (NZ - 1) * NXY each of meridian and diagonal
  // ones. For 5 by 2 that makes 2 * 2 * 13 = 52.
  EXPECT_EQ(s->shellSpringCount, 2 * c.nxy * (3 * c.nz - 2));
  // Every outer mass has one radial and one cross spring, which adds up to the number of masses in
  // both shells.
  EXPECT_EQ(s->springCount, s->massCount + s->shellSpringCount);
  EXPECT_EQ(s->triangleCount, 2 * c.nxy * (c.nz - 1));
  auto inList = [&](const Mass* m) { return m >= s->masses().begin() && m < s->masses().end(); };
  for (int i = 0; i < s->springCount; ++i) {
    EXPECT_TRUE(inList(s->spring(i).massA) && inList(s->spring(i).massB)) << "slot " << i;
  }
  for (int i = 0; i < s->triangleCount; ++i) {
    for (Vector3* v : {s->triangle(i).vertexA, s->triangle(i).vertexB, s->triangle(i).vertexC}) {
      // A triangle holds the address of a position inside a mass, so stepping back by the field's
      // offset gives the mass itself, which can then be checked against the list.
      const Mass* m = reinterpret_cast<const Mass*>(reinterpret_cast<const char*>(v) -
                                                    offsetof(Mass, position));
      EXPECT_TRUE(inList(m)) << "triangle " << i;
    }
  }
  for (int t = 0; t < 200; ++t) {
    s->step();
    // The ball is steered for the first 50 steps and then runs free for 150, so that a deformation
    // has time to grow out of bounds if the shape is unstable.
    if (t < 50) {
      s->move(1.4f, 0, 1.4f);
    }
  }
  for (int i = 0; i < s->massCount; ++i) {
    const Vector3& p = s->mass(i).position;
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SmallShapes,
                         testing::Values(ShapeCase{1, 1}, ShapeCase{1, 2}, ShapeCase{1, 7},
                                         ShapeCase{2, 1}, ShapeCase{5, 1}, ShapeCase{5, 2},
                                         ShapeCase{3, 3}),
                         [](const testing::TestParamInfo<ShapeCase>& info) {
                           return "NZ" + std::to_string(info.param.nz) + "_NXY" +
                                  std::to_string(info.param.nxy);
                         });

TEST(DegenerateLattice, OneRingHasNoMeridiansDiagonalsOrTriangles) {
  auto s = buildSphere(1, 6);
  EXPECT_EQ(s->shellSpringCount, 12);
  EXPECT_EQ(s->triangleCount, 0);
  // Slots 0..5 ring of the outer shell, 6..11 of the inner, then radial, cross.
  EXPECT_EQ(indexOf(*s, s->spring(6).massA), 6);
  EXPECT_EQ(indexOf(*s, s->spring(12).massB), 6);
  // Slots 12 to 17 are radial and 18 to 23 cross. The last cross spring starts at the point after
  // 5, which wraps to outer mass 0.
  EXPECT_EQ(indexOf(*s, s->spring(23).massA), 0);
}

TEST(DegenerateLattice, OnePointPerRingFoldsSpringsOntoEachOther) {
  auto s = buildSphere(4, 1);
  const int half = s->shellSpringCount / 2;  // 10: ring 0..3, meridian 4..6, diagonal 7..9
  for (int shell = 0; shell < 2; ++shell) {
    const int b = shell * half;
    for (int r = 0; r < 4; ++r) {
      // With a single point per ring, the next point round the ring is the same point, so the
      // spring has length zero. For the same reason each diagonal falls on its meridian.
      EXPECT_EQ(s->spring(b + r).massA, s->spring(b + r).massB) << "ring spring to itself";
      EXPECT_EQ(s->spring(b + r).restLength, 0.0f);
    }
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(s->spring(b + 7 + r).massA, s->spring(b + 4 + r).massA);
      EXPECT_EQ(s->spring(b + 7 + r).massB, s->spring(b + 4 + r).massB);
    }
  }
  // The two shells take slots 0 to 19, the four radial springs 20 to 23 and the four cross springs
  // 24 to 27.
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(s->spring(20 + 4 + r).massA, s->spring(20 + r).massA) << "cross = radial";
    EXPECT_EQ(s->spring(20 + 4 + r).massB, s->spring(20 + r).massB);
  }
  for (int i = 0; i < s->triangleCount; ++i) {
    const SurfaceTriangle& t = s->triangle(i);
    // Each triangle has two corners on the same ring, and with one point per ring these coincide.
    EXPECT_TRUE(t.vertexA == t.vertexB || t.vertexB == t.vertexC || t.vertexA == t.vertexC);
  }
}

TEST(DegenerateLattice, TwoPointsPerRingDoubleTheRingSprings) {
  auto s = buildSphere(3, 2);
  std::set<std::pair<const Mass*, const Mass*>> pairs;
  int repeats = 0;
  for (int i = 0; i < s->springCount; ++i) {
    const Mass* a = s->spring(i).massA;
    const Mass* b = s->spring(i).massB;
    // The insertion fails when the pair is already there in either direction. In a ring of two,
    // the springs 0-1 and 1-0 are such a pair; slots 0 to 5 and 14 to 19 hold the rings of the two
    // shells.
    if (!pairs.insert({std::min(a, b), std::max(a, b)}).second) {
      ++repeats;
      EXPECT_TRUE(i < 6 || (i >= 14 && i < 20)) << "slot " << i << " is no ring spring";
    }
  }
  EXPECT_EQ(repeats, 6) << "one repeat per ring on both shells";
}

// ---- Refusals.

struct ProblemCase {
  int nz, nxy;
  const char* mentions;  // nullptr: buildable
};

class LatticeProblem : public testing::TestWithParam<ProblemCase> {};

TEST_P(LatticeProblem, NamesTheReasonInOneLine) {
  const ProblemCase& c = GetParam();
  // An empty string means that the lattice can be built.
  const std::string reason = latticeProblem(c.nz, c.nxy);
  if (c.mentions == nullptr) {
    EXPECT_EQ(reason, "");
    return;
  }
  EXPECT_NE(reason.find(c.mentions), std::string::npos) << reason;
  EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
}

// Each large case is meant to pass the earlier limits and fail at the one it names. 20000 by 20000
// has 800,000,000 masses, which fits an int, but 40000 * 59998 = 2,399,920,000 shell springs,
// which does not. When both counts are bad, as in -3 by -3, NZ is the one named.
INSTANTIATE_TEST_SUITE_P(
    Counts, LatticeProblem,
    testing::Values(ProblemCase{1, 1, nullptr}, ProblemCase{10, 10, nullptr},
                    ProblemCase{316, 316, nullptr}, ProblemCase{0, 10, "NZ is 0"},
                    ProblemCase{10, 0, "NXY is 0"}, ProblemCase{-3, -3, "NZ is -3"},
                    ProblemCase{INT_MIN, 10, "NZ"}, ProblemCase{10, INT_MIN, "NXY"},
                    ProblemCase{46341, 46341, "mass count"},  // 2 * 46341^2 > 2^31
                    ProblemCase{INT_MAX, INT_MAX, "mass count"},
                    ProblemCase{20000, 20000, "shell spring count"},
                    ProblemCase{1000, 10000, "spring list in bytes"},
                    ProblemCase{1, 20000000, "mass list in bytes"}));

// The factory's answer is the ball or the reason, never both and never
// neither; the reason is latticeProblem's, word for word.
TEST(LatticeRefusal, TheFactoryGivesTheBallOrTheReason) {
  for (const SphereConfig& config :
       {SphereConfig{10, 0}, SphereConfig{0, 5}, SphereConfig{46341, 46341}, SphereConfig{2, 3}}) {
    testing::internal::CaptureStderr();
    // The log goes to the captured stderr, so the closing line can be checked along with the
    // returned reason.
    const SphereBuild build = makeSphere(config, kSceneCentre, stderr);
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string problem = latticeProblem(config.nz, config.nxy);
    EXPECT_EQ(build.problem, problem) << config.nz << " x " << config.nxy;
    EXPECT_EQ(build.built(), problem.empty()) << config.nz << " x " << config.nxy;
    EXPECT_EQ(build.ball != nullptr, build.problem.empty());
    EXPECT_EQ(log, problem.empty() ? "Sphere init...finished\n" : "Sphere init...failed\n");
  }
}

// Built again with the kernels compiled out (sim_plain_step_test), every test
// here runs the plain step: the build must really leave the kernels out.
#ifdef QUIVEL_PORTABLE_STEP
TEST(PlainStepBuild, StepRunsWithoutTheKernels) {
  EXPECT_FALSE(stepKernelsAvailable());
}
#endif

// ---- Retuning a running ball: every constant as a fresh build gives it.

std::uint32_t bitsOf(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

struct RetuneCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  int nz, nxy;  // 10 x 10 weighs 0.5 a mass, so the build softens; 3 x 4 does not
};

// googletest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the same namespace as RetuneCase.
void PrintTo(const RetuneCase& c, std::ostream* os) {
  *os << c.name << " (NZ " << c.nz << ", NXY " << c.nxy << ")";
}

class SphereRetune : public testing::TestWithParam<RetuneCase> {};

TEST_P(SphereRetune, RetunedSpringsAndMassesEqualAFreshBuildsBitForBit) {
  const RetuneCase& c = GetParam();
  SphereConfig before{c.nz, c.nxy};
  // Every constant changed, MLF to one whose product with a rest length
  // rounds differently from its product with the placed length in double.
  SphereConfig after{c.nz, c.nxy, 37.0f, 0.3f, 0.7f, 1.7f, 1, 0.9f};
  testing::internal::CaptureStderr();
  const std::unique_ptr<SoftSphere> runningBall = makeSphere(before).ball;
  const std::unique_ptr<SoftSphere> freshBall = makeSphere(after).ball;
  SoftSphere& running = *runningBall;
  const SoftSphere& fresh = *freshBall;
  testing::internal::GetCapturedStderr();
  for (int tick = 0; tick < 30; ++tick) {  // a ball in motion, away from where it was built
    running.move(0.0f, 1.4f, 0.0f);
    running.step();
  }
  const Vector3 where = running.mass(0).position;

  ASSERT_TRUE(running.retune(after));
  EXPECT_EQ(bitsOf(running.forceDamp), bitsOf(fresh.forceDamp));
  EXPECT_EQ(running.springSoftening(), fresh.springSoftening());
  for (int i = 0; i < running.springCount; ++i) {
    const Spring& r = running.spring(i);
    const Spring& f = fresh.spring(i);
    EXPECT_EQ(bitsOf(r.ks), bitsOf(f.ks)) << "spring " << i;
    EXPECT_EQ(bitsOf(r.kd), bitsOf(f.kd)) << "spring " << i;
    // The running ball's masses have moved by now, so equal lengths show that retuning did not
    // measure the springs again from where the masses stand.
    EXPECT_EQ(bitsOf(r.restLength), bitsOf(f.restLength)) << "spring " << i;
    EXPECT_EQ(bitsOf(r.maxLength), bitsOf(f.maxLength)) << "spring " << i;
    EXPECT_EQ(bitsOf(r.maxLengthFactor), bitsOf(f.maxLengthFactor)) << "spring " << i;
    EXPECT_EQ(r.stretchedToMaxMode, f.stretchedToMaxMode) << "spring " << i;
  }
  for (int i = 0; i < running.massCount; ++i) {
    EXPECT_EQ(bitsOf(running.mass(i).drag), bitsOf(fresh.mass(i).drag)) << "mass " << i;
    EXPECT_EQ(bitsOf(running.mass(i).mass), bitsOf(fresh.mass(i).mass)) << "mass " << i;
  }
  // Nothing moved.
  EXPECT_EQ(bitsOf(running.mass(0).position.y), bitsOf(where.y));
}

INSTANTIATE_TEST_SUITE_P(Lattices, SphereRetune,
                         testing::Values(RetuneCase{"softened", 10, 10},
                                         RetuneCase{"unsoftened", 3, 4}),
                         [](const testing::TestParamInfo<RetuneCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(SphereRetune, TheSofteningIsTheOneTheSpringsWereBuiltWith) {
  testing::internal::CaptureStderr();
  auto light = makeSphere(SphereConfig{10, 10}).ball;  // 200 masses of 0.5
  auto heavy = makeSphere(SphereConfig{3, 4}).ball;    // 24 masses of 100 / 24
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(light->springSoftening(), 0.5);
  EXPECT_EQ(light->spring(0).ks, softenedConstant(kDefaultKs, 0.5));
  EXPECT_EQ(light->spring(light->springCount - 1).kd, softenedConstant(kDefaultKd, 0.5));
  // A mean mass of about 4.17 gives 1.0 and not 4.17, so masses this heavy leave the constants as
  // configured instead of stiffening them.
  EXPECT_EQ(heavy->springSoftening(), 1.0);
  EXPECT_EQ(heavy->spring(0).ks, kDefaultKs);
}

TEST(SphereRetune, ADifferentLatticeIsLeftAlone) {
  auto sphere = makeSphere(SphereConfig{10, 10}).ball;
  SphereConfig other{10, 12};
  other.ks = 0.9f;
  other.drag = 0.5f;
  // The call must report the mismatch and also write nothing: ks and drag are different in the
  // other configuration, so a partial retune would show below.
  EXPECT_FALSE(sphere->retune(other));
  EXPECT_EQ(sphere->spring(0).ks, softenedConstant(kDefaultKs, 0.5));
  EXPECT_EQ(sphere->mass(0).drag, kDefaultDrag);
}

// The address space the process holds now, in bytes: the first field of
// /proc/self/statm, in pages.
std::size_t addressSpaceInUse() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (statm != nullptr) {
    if (std::fscanf(statm, "%lu", &pages) != 1) {
      // If the file cannot be opened or read, the count stays 0 and the result is 0 bytes.
      pages = 0;
    }
    std::fclose(statm);
  }
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

TEST(LatticeRefusal, MemoryThatCannotBeHadIsRefusedWithoutThrowing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  // This condition is nested because a compiler without __has_feature could not parse it in the
  // same line as the check for its existence.
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
#endif
  // 100 by 20000 makes 15,920,000 springs, which passes the count and byte limits. The refusal
  // below must therefore come from the allocation itself.
  ASSERT_EQ(latticeProblem(100, 20000), "") << "the counts themselves fit";
  // About 1.3 GB of springs with 256 MB of address space to spare. Only the
  // soft limit is lowered, so that it can be put back at once.
  const quivel_test::MemoryLog log;
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  rlimit tight = saved;
  // The limit covers the whole process, so the 256 MB (256 << 20 bytes) are added to what is
  // already in use.
  tight.rlim_cur = addressSpaceInUse() + (256u << 20);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  SphereBuild build = makeSphere(SphereConfig{100, 20000}, kSceneCentre, log.file());
  // The old limit is put back before the results are looked at, since the checks and their
  // messages need memory of their own.
  ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
  EXPECT_FALSE(build.built());
  // Position 0 means that the reason begins with these words.
  EXPECT_EQ(build.problem.find("not enough memory"), 0u) << build.problem;
  EXPECT_NE(log.text().find("Sphere init...failed"), std::string::npos) << log.text();
}

}  // namespace
