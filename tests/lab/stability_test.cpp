// The stability verdict against the step itself: settings a few percent
// either side of each predicted bound, on small lattices, must stay bounded
// below it and grow above it.
#include "lab/stability.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lab/lattice_modes.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "tests/support/sphere_access.h"

namespace {

enum class Bound { kStiffness, kDamping };

struct MarginCase {
  int nz, nxy;
  float drag;
  Bound bound;
  double factor;  // times the predicted limit of the varied value
};

std::string caseName(const ::testing::TestParamInfo<MarginCase>& info) {
  const MarginCase& c = info.param;
  return "NZ" + std::to_string(c.nz) + "NXY" + std::to_string(c.nxy) + "Drag" +
         std::to_string(int(std::lround(c.drag * 100))) +
         (c.bound == Bound::kStiffness ? "KS" : "KD") + (c.factor < 1 ? "Below" : "Above");
}

constexpr float kFixedKs = 0.15f;  // KS while KD is varied
constexpr float kFixedKd = 0.18f;  // KD while KS is varied

std::unique_ptr<SoftSphere> buildSphere(const MarginCase& c, float ks, float kd) {
  SphereConfig config{c.nz, c.nxy};
  config.ks = ks;
  config.kd = kd;
  config.drag = c.drag;
  return makeSphere(config).ball;
}

StabilityMargin marginOf(const SoftSphere& sphere, float drag) {
  const LatticeModes modes(sphere);
  const double mass = sphere.mass(0).mass;
  const double softening = mass < 1.0 ? mass : 1.0;
  return stabilityMargin(modes.largestModeValue(), modes.pointMass(), sphere.spring(0).ks,
                         sphere.spring(0).kd, drag, softening);
}

double largestExtension(const SoftSphere& sphere) {
  double largest = 0.0;
  for (int s = 0; s < sphere.springCount; ++s) {
    const Spring& spring = sphere.spring(s);
    const double e =
        std::fabs(Vector3::subtract(spring.massB->position, spring.massA->position).length() -
                  spring.restLength);
    if (!std::isfinite(e)) {
      return INFINITY;
    }
    largest = std::max(largest, e);
  }
  return largest;
}

struct Growth {
  double early = 0.0;  // largest extension over the first 50 ticks
  double late = 0.0;   // over the last 50 ticks run
  bool grew = false;   // late reached 100 x early, or the state blew up
};

// Dents every mass by up to 1e-3 in an irregular pattern, so that every mode,
// the largest included, starts with a share, then steps with no push.
Growth simulate(SoftSphere& sphere, int ticks) {
  std::uint32_t seed = 2024u;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return (double(seed >> 8) / double(1u << 24) - 0.5) * 2e-3;
  };
  for (int i = 0; i < sphere.massCount; ++i) {
    Vector3& p = SphereAccess(sphere).mass(i).nextPosition;
    p = Vector3(float(p.x + next()), float(p.y + next()), float(p.z + next()));
  }
  Growth g;
  std::vector<double> extension;
  for (int t = 0; t < ticks; ++t) {
    sphere.step();
    const double e = largestExtension(sphere);
    extension.push_back(e);
    if (t < 50) {
      g.early = std::max(g.early, e);
    } else if (!std::isfinite(e) || e > 100.0 * g.early) {
      g.grew = true;
      break;
    }
  }
  for (std::size_t i = extension.size() >= 50 ? extension.size() - 50 : 0; i < extension.size();
       ++i) {
    g.late = std::isfinite(extension[i]) ? std::max(g.late, extension[i]) : INFINITY;
  }
  return g;
}

class LabMarginAgainstGrowthTest : public ::testing::TestWithParam<MarginCase> {};

TEST_P(LabMarginAgainstGrowthTest, VerdictMatchesSimulatedGrowth) {
  const MarginCase& c = GetParam();
  // The predicted limit, from a probe built with the fixed partner value.
  const auto probe = buildSphere(c, kFixedKs, kFixedKd);
  ASSERT_NE(probe, nullptr);
  const StabilityMargin probeMargin = marginOf(*probe, c.drag);
  float ks = kFixedKs, kd = kFixedKd;
  if (c.bound == Bound::kStiffness) {
    const ValueRange range = stableKsRange(probeMargin);
    ASSERT_FALSE(range.empty());
    ks = float(c.factor * range.high);
  } else {
    const ValueRange range = stableKdRange(probeMargin);
    ASSERT_FALSE(range.empty());
    kd = float(c.factor * range.high);
  }

  const auto sphere = buildSphere(c, ks, kd);
  const StabilityMargin margin = marginOf(*sphere, c.drag);
  const bool below = c.factor < 1.0;
  EXPECT_EQ(margin.stable, below) << "KS " << ks << " KD " << kd;
  const double ratio = c.bound == Bound::kStiffness ? margin.stiffnessRatio : margin.dampingRatio;
  EXPECT_NEAR(ratio, c.factor, 0.01 * c.factor);
  if (!below) {
    EXPECT_EQ(margin.brokenBound(), c.bound == Bound::kStiffness ? "stiffness" : "damping");
  }

  const Growth g = simulate(*sphere, 4000);
  ASSERT_GT(g.early, 1e-5);
  if (below) {
    EXPECT_FALSE(g.grew) << "early " << g.early << " late " << g.late;
    EXPECT_LT(g.late, 0.1 * g.early);
  } else {
    EXPECT_TRUE(g.grew) << "early " << g.early << " late " << g.late;
  }
}

std::vector<MarginCase> marginCases() {
  std::vector<MarginCase> cases;
  // 24 masses of 4.2, 80 of 1.25 and 140 of 0.71 (softened springs).
  const int sizes[][2] = {{3, 4}, {5, 8}, {7, 10}};
  for (const auto& size : sizes) {
    for (float drag : {0.95f, 0.8f}) {
      for (Bound bound : {Bound::kStiffness, Bound::kDamping}) {
        for (double factor : {0.95, 1.05}) {
          cases.push_back({size[0], size[1], drag, bound, factor});
        }
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(BothSidesOfEachBound, LabMarginAgainstGrowthTest,
                         ::testing::ValuesIn(marginCases()), caseName);

TEST(LabStabilityMarginTest, DragAboveOneAndNoStiffnessAreUnstable) {
  EXPECT_EQ(stabilityMargin(8.0, 0.5, 0.075, 0.09, 1.02, 0.5).brokenBound(), "drag");
  EXPECT_EQ(stabilityMargin(8.0, 0.5, 0.0, 0.09, 0.95, 0.5).brokenBound(), "restoring");
  // DRAG 0 removes the damping bound altogether.
  const StabilityMargin still = stabilityMargin(8.0, 0.5, 0.05, 5.0, 0.0, 0.5);
  EXPECT_TRUE(still.dampingHolds);
  EXPECT_EQ(still.dampingRatio, 0.0);
}

}  // namespace
