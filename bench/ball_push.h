// The benchmarks' push: what keeps a timed ball whole at every size, and
// the check that it stayed so. Shared by the step's, the drawing's and the
// studio's benchmarks, so that none of them times a torn ball.
#pragma once

#include <cmath>
#include <string>

#include "sim/soft_sphere.h"
#include "sim/sphere_push.h"

// A keypad push on every tick, up on one tick and down on the next, sized to
// the lattice: a whole key press at k = 10 and 10 / k of one beyond, where
// the rings lie that much closer together. A key held for tens of ticks, as a
// user holds it, tears the lattice from k = 32 on within a few hundred ticks
// (at k = 316 over 5000 springs are over-stretched by tick 50 and every mass
// is NaN by tick 600), and a benchmark of that would time the over-stretch
// path and NaN arithmetic instead of the step.
inline float pushAt(int k, long tick) {
  const float size = k <= 10 ? kPushStep : kPushStep * 10.0f / float(k);
  return tick % 2 == 0 ? size : -size;
}

// Empty when the ball is fit to have been timed: every mass finite, no spring
// over-stretched in the last step, and the box within twice the outer radius
// of where the ball was built. Otherwise what is wrong with it.
inline std::string damage(const SoftSphere& sphere) {
  for (int i = 0; i < sphere.massCount; ++i) {
    const Mass& m = sphere.mass(i);
    const float sum = m.position.x + m.position.y + m.position.z + m.velocity.x + m.velocity.y +
                      m.velocity.z + m.force.x + m.force.y + m.force.z;
    if (!std::isfinite(sum)) {
      return "mass " + std::to_string(i) + " is no longer finite";
    }
  }
  int torn = 0;
  for (int i = 0; i < sphere.springCount; ++i) {
    torn += sphere.spring(i).overStretched ? 1 : 0;
  }
  if (torn > 0) {
    return std::to_string(torn) + " springs are over-stretched";
  }
  constexpr float kReach = 2.0f * 10.0f;  // twice the outer shell's radius
  for (const Vector3& c : sphere.boxCorners) {
    if (std::fabs(c.x - sphere.centre.x) > kReach || std::fabs(c.y - sphere.centre.y) > kReach ||
        std::fabs(c.z - sphere.centre.z) > kReach) {
      return "the ball has flown apart";
    }
  }
  return "";
}
