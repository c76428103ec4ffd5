/*
 * Judges a grab by forming the stability margin anew at two corners, the grab added whole to the
 * stiffest mode and the grab alone, and joining both with the lattice's own margin. One verdict
 * comes out, with at most one reason. The text helpers serve that reason and the report line,
 * which reads the finished result and computes nothing again.
 */
#include "lab/grab_bound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

std::string ratio(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v);
  return text;
}

}  // namespace

// The reasons are tried in a fixed order, values, ball, stiffness, damping, and the first to fail
// is the one named: a grab that breaks both bounds is reported as too stiff.
GrabBound grabBound(const StabilityMargin& m, const GrabSpring& spring) {
  GrabBound b;
  b.spring = spring;
  const double k = spring.stiffness;
  // With c_max 10, ks 0.2 and a grab stiffness of 0.05, the first corner feels 10 * 0.2 + 0.05 =
  // 2.05.
  const double c = spring.damping;
  // stabilityMargin at c = 1 with the mode's whole stiffness and damping.
  b.stiffest = stabilityMargin(1.0, m.mass, m.cMax * m.ks + k, m.cMax * m.kd + c, m.drag, 1.0);
  b.alone = stabilityMargin(1.0, m.mass, k, c, m.drag, 1.0);
  const bool finite = std::isfinite(k) && std::isfinite(c) && k >= 0.0 && c >= 0.0;
  const bool stiff = !b.stiffest.stiffnessHolds || !b.alone.stiffnessHolds;
  const bool damped = !b.stiffest.dampingHolds || !b.alone.dampingHolds;
  // Each way to be false here has its branch below, so why and broken are empty exactly when holds
  // is true.
  b.holds = finite && m.stiffnessHolds && m.dampingHolds && !stiff && !damped;
  if (!finite) {
    b.broken = "grab values";
    b.why = "GRABK " + number(k) + " and GRABD " + number(c) +
            " must be finite and not negative: a grab held pushes the mass away";
  } else if (!m.stiffnessHolds || !m.dampingHolds) {
    // The ball breaks its bound with no grab held: naming GRABK would blame
    // a grab for what the springs do alone.
    b.broken = "ball";
    b.why = "the ball breaks its own bound without a grab, so no grab holds on it";
  } else if (stiff) {
    b.broken = "grab stiffness";
    b.why = "GRABK " + number(k) +
            " is too stiff for the ball: a grab held breaks the stiffness bound (ratio " +
            ratio(std::max(b.stiffest.stiffnessRatio, b.alone.stiffnessRatio)) + ")";
  } else if (damped) {
    b.broken = "grab damping";
    b.why = "GRABD " + number(c) + " overshoots: a grab held breaks the damping bound (ratio " +
            ratio(std::max(b.stiffest.dampingRatio, b.alone.dampingRatio)) + ")";
  }
  return b;
}

std::string grabLine(const GrabBound& b) {
  const std::string head = "grab: GRABK " + number(b.spring.stiffness) + ", GRABD " +
                           number(b.spring.damping) + " held on any outer mass: ";
  if (!b.holds) {
    return head + "unstable: " + b.why;
  }
  return head + "stable (stiffness ratio " +
         ratio(std::max(b.stiffest.stiffnessRatio, b.alone.stiffnessRatio)) + ", damping ratio " +
         ratio(std::max(b.stiffest.dampingRatio, b.alone.dampingRatio)) + ")";
}
