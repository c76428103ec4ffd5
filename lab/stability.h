// StabilityMargin: whether a spring setting keeps every lattice mode bounded,
// decided before any step from c_max (lattice_modes.h) and the quadratic of
// mode_roots.h.
//
// The quadratic lambda^2 + a1 lambda + a0, with a1 = -(1 + d), a0 = d + w and
// d = DRAG (1 - gamma), has both roots inside the unit circle exactly when
// (Jury) 1 + a1 + a0 > 0, 1 - a1 + a0 > 0 and |a0| < 1:
//
//   1 + a1 + a0 = w > 0                  any positive stiffness;
//   a0 < 1:       D(1 - gamma) + w < 1   <=>  w < (1 - D) + D gamma;
//   1 - a1 + a0 = 2 + 2d + w > 0         <=>  gamma < 1 + (1 + w / 2) / D   (D > 0);
//   a0 > -1:      gamma < 1 + (1 + w) / D, weaker than the line above.
//
// With w = c ks / m and gamma = c kd / m these are the two bounds
//
//   stiffness bound:  c ks / m < (1 - DRAG) + DRAG c kd / m
//   damping bound:    c kd / m < 1 + (1 + c ks / (2m)) / DRAG
//
// Both are linear in c with the c = 0 side holding, so if they hold at the
// largest c they hold for every mode. Breaking the first gives a complex pair
// outside the unit circle: a growing swing, the buzz of a ball that is a
// little too stiff. Breaking the second puts a real root below -1: a motion
// that flips sign every tick and grows, from damping that overshoots. The
// rigid motions (c = 0) have the roots 1 and DRAG, so a DRAG above 1 lets a
// push's drift grow without end.
//
// ks and kd are the springs' values after initRestLength has softened them;
// softening converts them back to the configuration's KS and KD.
#pragma once

#include <string>

struct StabilityMargin {
  double cMax = 0.0;         // largest mode value of the lattice, or a bound above it
  bool cMaxIsBound = false;  // cMax is the top of [cMaxLow, cMax], not a converged value:
  double cMaxLow = 0.0;      // then every figure below is a bound too, the ratios from above
  double mass = 0.0;         // m: mass of one point
  double ks = 0.0;           // spring stiffness after softening
  double kd = 0.0;           // spring damping after softening
  double drag = 0.0;         // DRAG
  double softening = 1.0;    // spring value over configured value (KS, KD)

  double stiffnessLeft = 0.0, stiffnessBound = 0.0, stiffnessRatio = 0.0;
  double dampingLeft = 0.0, dampingBound = 0.0, dampingRatio = 0.0;
  bool stiffnessHolds = false;
  bool dampingHolds = false;
  bool restoring = false;  // w > 0: a deformation is pulled back at all
  bool dragHolds = false;  // |DRAG| <= 1: rigid drift does not grow
  bool stable = false;

  // The first condition that breaks: "stiffness", "damping", "restoring",
  // "drag"; empty when stable.
  std::string brokenBound() const;
};

StabilityMargin stabilityMargin(double cMax, double mass, double ks, double kd, double drag,
                                double softening);

// An open interval of configuration values; empty when low >= high.
struct ValueRange {
  double low = 0.0;
  double high = 0.0;
  bool empty() const { return !(low < high); }
};

// KS values that meet both bounds at the margin's KD and DRAG, and KD values
// that meet them at its KS: the configuration's units, before softening.
// Meaningful for DRAG in (0, 1].
ValueRange stableKsRange(const StabilityMargin& margin);
ValueRange stableKdRange(const StabilityMargin& margin);
