// LatticeModes against a dense eigen-solve of the same lattice, and its rigid
// motion removal against rigidly moved and dented balls.
#include "lab/lattice_modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "lab/cyclic_modes.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "tests/support/sphere_access.h"

namespace {

std::unique_ptr<SoftSphere> buildSphere(int nz, int nxy) {
  return makeSphere(SphereConfig{nz, nxy}).ball;
}

// Largest eigenvalue of a dense symmetric matrix by cyclic Jacobi rotations.
double largestEigenvalue(std::vector<double> a, int n) {
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0.0;
    for (int p = 0; p < n; ++p) {
      for (int q = p + 1; q < n; ++q) {
        off += a[p * n + q] * a[p * n + q];
      }
    }
    if (off < 1e-22) {
      break;
    }
    for (int p = 0; p < n; ++p) {
      for (int q = p + 1; q < n; ++q) {
        const double apq = a[p * n + q];
        if (std::fabs(apq) < 1e-300) {
          continue;
        }
        const double theta = (a[q * n + q] - a[p * n + p]) / (2.0 * apq);
        const double t =
            (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1.0 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < n; ++k) {
          const double akp = a[k * n + p], akq = a[k * n + q];
          a[k * n + p] = c * akp - s * akq;
          a[k * n + q] = s * akp + c * akq;
        }
        for (int k = 0; k < n; ++k) {
          const double apk = a[p * n + k], aqk = a[q * n + k];
          a[p * n + k] = c * apk - s * aqk;
          a[q * n + k] = s * apk + c * aqk;
        }
      }
    }
  }
  double best = a[0];
  for (int i = 1; i < n; ++i) {
    best = std::max(best, a[i * n + i]);
  }
  return best;
}

// m0 times the largest eigenvalue of M^-1/2 K M^-1/2, K assembled densely
// straight from the springs' ends at rest.
double denseModeValue(const SoftSphere& sphere) {
  const int n = 3 * sphere.massCount;
  std::vector<double> k(std::size_t(n) * n, 0.0);
  auto indexOf = [&](const Mass* m) { return int(m - &sphere.mass(0)); };
  for (int s = 0; s < sphere.springCount; ++s) {
    const Spring& spring = sphere.spring(s);
    const int a = indexOf(spring.massA), b = indexOf(spring.massB);
    const Vector3 d = Vector3::subtract(spring.massB->position, spring.massA->position);
    const double len = d.length();
    if (a == b || len == 0.0) {
      continue;
    }
    const double u[3] = {d.x / len, d.y / len, d.z / len};
    for (int p = 0; p < 3; ++p) {
      for (int q = 0; q < 3; ++q) {
        const double e = u[p] * u[q];
        k[(3 * a + p) * n + 3 * a + q] += e;
        k[(3 * b + p) * n + 3 * b + q] += e;
        k[(3 * a + p) * n + 3 * b + q] -= e;
        k[(3 * b + p) * n + 3 * a + q] -= e;
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      k[i * n + j] /= std::sqrt(double(sphere.mass(i / 3).mass) * sphere.mass(j / 3).mass);
    }
  }
  return sphere.mass(0).mass * largestEigenvalue(k, n);
}

struct LatticeSize {
  int nz, nxy;
};

class LabLargestModeTest : public ::testing::TestWithParam<LatticeSize> {};

TEST_P(LabLargestModeTest, LanczosMatchesDenseEigenSolve) {
  const auto sphere = buildSphere(GetParam().nz, GetParam().nxy);
  ASSERT_NE(sphere, nullptr);
  const LatticeModes modes(*sphere);
  const double expected = denseModeValue(*sphere);
  EXPECT_GT(expected, 0.0);
  EXPECT_NEAR(modes.largestModeValue(), expected, 1e-6 * expected);
  EXPECT_TRUE(modes.largestMode().converged);
  EXPECT_FLOAT_EQ(float(modes.pointMass()), sphere->mass(0).mass);
}

// The turn symmetry's blocks on their own, against the same dense solve: K's
// eigenvalues are the blocks' together, and the built lattice's rounding
// moves them no further than the bound says.
TEST_P(LabLargestModeTest, TurnSymmetryMatchesDenseEigenSolve) {
  const auto sphere = buildSphere(GetParam().nz, GetParam().nxy);
  const CyclicModes cyclic(*sphere);
  ASSERT_TRUE(cyclic.valid());
  const double expected = denseModeValue(*sphere);
  const double value = cyclic.largestValue();  // equal masses: K's own eigenvalue
  EXPECT_NEAR(value, expected, 1e-6 * expected);
  EXPECT_LE(std::fabs(value - expected), cyclic.roundingBound() + 1e-9 * expected);
}

// Small lattices, the degenerate ones among them: NXY = 2 joins pairs twice,
// NXY = 1 joins masses to themselves, NZ = 1 is one flat ring per shell.
INSTANTIATE_TEST_SUITE_P(Lattices, LabLargestModeTest,
                         ::testing::Values(LatticeSize{3, 4}, LatticeSize{4, 6}, LatticeSize{1, 5},
                                           LatticeSize{2, 2}, LatticeSize{3, 1}, LatticeSize{5, 8},
                                           LatticeSize{7, 10}, LatticeSize{6, 7}));

// Lattices where the iteration alone cannot pin c_max down in its work:
// long rings, many rings, one ring. The interval must hold the value the
// turn symmetry gives, be as narrow as the rounding allows, and sit where
// the iteration's Ritz value (a lower bound) says.
TEST(LabLatticeModesTest, LongAndThinLatticesGiveAnIntervalThatHoldsCMax) {
  for (const LatticeSize size : {LatticeSize{20, 10000}, LatticeSize{1, 200000},
                                 LatticeSize{200, 200}, LatticeSize{20000, 2}}) {
    SCOPED_TRACE(std::to_string(size.nz) + " x " + std::to_string(size.nxy));
    const auto sphere = buildSphere(size.nz, size.nxy);
    const LatticeModes modes(*sphere);
    const CyclicModes cyclic(*sphere);
    const ModeValue mode = modes.largestMode();
    const double placed = cyclic.largestValue();
    EXPECT_FALSE(mode.converged);
    EXPECT_LE(mode.low, placed);
    EXPECT_GE(mode.high, placed);
    EXPECT_LE(mode.high - mode.low, 2.0 * cyclic.roundingBound() + 1e-8 * placed);
    EXPECT_EQ(mode.value, mode.high);
    EXPECT_GT(mode.low, 0.9 * placed);
  }
}

// The product on a lattice large enough for two threads, against K x formed
// spring by spring straight from the sphere: each half of y must hold every
// spring's share, the crossing springs' included, once.
TEST(LabLatticeModesTest, ThreadedProductIsTheSpringsOwnSum) {
  const auto sphere = buildSphere(120, 120);
  const LatticeModes modes(*sphere);
  const std::size_t dof = 3 * std::size_t(sphere->massCount);
  std::vector<double> x(dof), y, want(dof, 0.0);
  for (std::size_t i = 0; i < dof; ++i) {
    x[i] = std::sin(0.37 * double(i)) + 0.1 * std::cos(1.3 * double(i));
  }
  double energy = 0.0;
  for (int s = 0; s < sphere->springCount; ++s) {
    const Spring& spring = sphere->spring(s);
    const std::size_t a = std::size_t(sphere->massIndex(spring.massA));
    const std::size_t b = std::size_t(sphere->massIndex(spring.massB));
    const Vector3 d = Vector3::subtract(spring.massB->position, spring.massA->position);
    const double len = d.length();
    if (a == b || len == 0.0) {
      continue;
    }
    const double u[3] = {d.x / len, d.y / len, d.z / len};
    double stretch = 0.0;
    for (int k = 0; k < 3; ++k) {
      stretch += u[k] * (x[3 * b + k] - x[3 * a + k]);
    }
    energy += stretch * stretch;
    for (int k = 0; k < 3; ++k) {
      want[3 * a + k] -= 2.0 * stretch * u[k];
      want[3 * b + k] += 2.0 * stretch * u[k];
    }
  }
  ASSERT_GT(sphere->springCount, 100000) << "the lattice must take the threaded path";
  // The product keeps the directions as floats (6e-8 of each); a spring
  // missed or counted twice would be off by its whole share, some 0.1.
  EXPECT_NEAR(modes.applyStiffness(x, y, 2.0), energy, 1e-6 * energy);
  ASSERT_EQ(y.size(), dof);
  double worst = 0.0;
  for (std::size_t i = 0; i < dof; ++i) {
    worst = std::max(worst, std::fabs(y[i] - want[i]));
  }
  EXPECT_LT(worst, 1e-5);
}

TEST(LabLatticeModesTest, DefaultBallValueDoesNotDependOnTheMassPerPoint) {
  // c = m mu: a lattice of equal masses has c equal to K's own eigenvalue,
  // which the geometry alone sets.
  const auto sphere = buildSphere(10, 10);
  const LatticeModes modes(*sphere);
  const double c = modes.largestModeValue();
  for (int i = 0; i < sphere->massCount; ++i) {
    SphereAccess(*sphere).mass(i).mass = 7.0f;
  }
  const LatticeModes heavier(*sphere);
  EXPECT_NEAR(heavier.largestModeValue(), c, 1e-6 * c);
  EXPECT_GT(c, 7.0);
  EXPECT_LT(c, 9.0);
}

// Rotation about a unit axis by Rodrigues' formula, about the point o.
Vector3 turnAbout(const Vector3& p, const double axis[3], double angle, const Vector3& o) {
  const double v[3] = {p.x - o.x, p.y - o.y, p.z - o.z};
  const double c = std::cos(angle), s = std::sin(angle);
  const double dot = axis[0] * v[0] + axis[1] * v[1] + axis[2] * v[2];
  const double cr[3] = {axis[1] * v[2] - axis[2] * v[1], axis[2] * v[0] - axis[0] * v[2],
                        axis[0] * v[1] - axis[1] * v[0]};
  double r[3];
  for (int k = 0; k < 3; ++k) {
    r[k] = v[k] * c + cr[k] * s + axis[k] * dot * (1 - c);
  }
  return Vector3(float(r[0] + o.x), float(r[1] + o.y), float(r[2] + o.z));
}

class LabDeformationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sphere = buildSphere(5, 8);
    modes = std::make_unique<LatticeModes>(*sphere);
  }
  // Moves every mass rigidly: turned 0.4 rad about a skew axis through the
  // centre and shifted by (3, -2, 1).
  void moveRigidly() {
    const double axis[3] = {0.48, 0.6, 0.64};
    for (int i = 0; i < sphere->massCount; ++i) {
      Vector3& p = SphereAccess(*sphere).mass(i).position;
      p = Vector3::add(turnAbout(p, axis, 0.4, sphere->centre), Vector3(3.0f, -2.0f, 1.0f));
    }
  }
  double springExtensionSquares() const {
    double sum = 0.0;
    for (int s = 0; s < sphere->springCount; ++s) {
      const Spring& spring = sphere->spring(s);
      const double e = Vector3::subtract(spring.massB->position, spring.massA->position).length() -
                       spring.restLength;
      sum += e * e;
    }
    return sum;
  }
  std::unique_ptr<SoftSphere> sphere;
  std::unique_ptr<LatticeModes> modes;
};

TEST_F(LabDeformationTest, RigidMotionLeavesNoDeformation) {
  moveRigidly();
  std::vector<double> x;
  modes->deformation(*sphere, x);
  double largest = 0.0;
  for (double e : x) {
    largest = std::max(largest, std::fabs(e));
  }
  // Float positions near 40 carry about 4e-6 of rounding.
  EXPECT_LT(largest, 2e-5);
}

TEST_F(LabDeformationTest, DentSurvivesRigidMotionWithItsSpringEnergy) {
  // Squash ring 2 of the outer shell towards the axis by 1 %, then move the
  // whole ball: x^T K x must still be the springs' own sum of squared
  // extensions, to first order in the dent.
  for (int p = 0; p < sphere->nxy; ++p) {
    Mass& m = SphereAccess(*sphere).mass(2 * sphere->nxy + p);
    m.position.x = float(sphere->centre.x + 0.99 * (m.position.x - sphere->centre.x));
    m.position.y = float(sphere->centre.y + 0.99 * (m.position.y - sphere->centre.y));
  }
  const double springs = springExtensionSquares();
  moveRigidly();
  std::vector<double> x;
  modes->deformation(*sphere, x);
  EXPECT_GT(springs, 1e-4);
  EXPECT_NEAR(modes->stiffnessEnergy(x), springs, 0.02 * springs);
  EXPECT_GT(modes->inertia(x), 0.0);
}

}  // namespace
