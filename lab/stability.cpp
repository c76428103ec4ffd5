#include "lab/stability.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::string StabilityMargin::brokenBound() const {
  if (!restoring) {
    return "restoring";
  }
  if (!dragHolds) {
    return "drag";
  }
  if (!stiffnessHolds) {
    return "stiffness";
  }
  if (!dampingHolds) {
    return "damping";
  }
  return "";
}

static double ratioOf(double left, double bound) {
  if (std::isnan(left) || std::isnan(bound)) {
    return std::numeric_limits<double>::quiet_NaN();  // a value that is no number
  }
  if (bound > 0.0) {
    return left / bound;
  }
  // A bound at or below zero cannot be met by a positive left side.
  return left > 0.0 || bound < 0.0 ? std::numeric_limits<double>::infinity() : 0.0;
}

StabilityMargin stabilityMargin(double cMax, double mass, double ks, double kd, double drag,
                                double softening) {
  StabilityMargin m;
  m.cMax = cMax;
  m.mass = mass;
  m.ks = ks;
  m.kd = kd;
  m.drag = drag;
  m.softening = softening;
  const double w = cMax * ks / mass;
  const double gamma = cMax * kd / mass;
  const double d = drag * (1.0 - gamma);

  m.stiffnessLeft = w;
  m.stiffnessBound = (1.0 - drag) + drag * gamma;
  m.stiffnessRatio = ratioOf(m.stiffnessLeft, m.stiffnessBound);
  m.dampingLeft = gamma;
  // 1 + (1 + w/2) / D, written so that DRAG = 0 gives no bound at all.
  m.dampingBound =
      drag != 0.0 ? 1.0 + (1.0 + w / 2.0) / drag : std::numeric_limits<double>::infinity();
  m.dampingRatio = ratioOf(m.dampingLeft, m.dampingBound);

  // The verdict takes the Jury conditions themselves, which hold for any
  // DRAG; for DRAG in (0, 1] they say the same as the two ratios below 1.
  m.restoring = w > 0.0;
  m.dragHolds = std::fabs(drag) <= 1.0;
  m.stiffnessHolds = d + w < 1.0;
  // a0 > -1 belongs with the damping bound: for DRAG > 0 that bound implies it.
  m.dampingHolds = 2.0 + 2.0 * d + w > 0.0 && d + w > -1.0;
  m.stable = m.restoring && m.dragHolds && m.stiffnessHolds && m.dampingHolds;
  return m;
}

ValueRange stableKsRange(const StabilityMargin& m) {
  // Spring ks at the spring kd: the stiffness bound caps it,
  //   ks < ((1 - D) + D c kd / m) m / c,
  // and the damping bound, solved for ks, floors it:
  //   ks > 2 (D (c kd / m - 1) - 1) m / c.
  const double mu = m.cMax / m.mass;
  const double gamma = mu * m.kd;
  const double D = m.drag;
  ValueRange r;
  r.high = ((1.0 - D) + D * gamma) / mu / m.softening;
  r.low = std::max(0.0, 2.0 * (D * (gamma - 1.0) - 1.0) / mu / m.softening);
  return r;
}

ValueRange stableKdRange(const StabilityMargin& m) {
  // Spring kd at the spring ks: the stiffness bound floors it,
  //   kd > (c ks / m - (1 - D)) m / (D c),
  // and the damping bound caps it: kd < (1 + (1 + c ks / (2m)) / D) m / c.
  const double mu = m.cMax / m.mass;
  const double w = mu * m.ks;
  const double D = m.drag;
  ValueRange r;
  r.low = std::max(0.0, (w - (1.0 - D)) / (D * mu) / m.softening);
  r.high = (1.0 + (1.0 + w / 2.0) / D) / mu / m.softening;
  return r;
}
