// GrabBound: whether a grab held with the configured GRABK and GRABD keeps
// the lattice within its stability bound, wherever on the outer shell it
// holds.
//
// A grab adds its spring k and damping c to the one mass it holds. In the
// terms of stability.h, a mode v of the lattice then feels the stiffness
// c_v ks + a k and the damping c_v kd + a c, where a = v_i^2, the share of
// the mode on the held mass, lies in [0, 1]. Both bounds are linear in c_v
// and in a, so they hold for every mode and every mass once they hold at
// the four corners: a = 0 are the lattice's own bounds; a = 1 at c_v = c_max
// (the grab's spring added whole to the stiffest mode) and at c_v = 0 (the
// grab alone holding a mass that moves freely). This treats the grab as
// adding to the lattice's modes without reshaping them: a bound, and one
// the shipped ball's test of a grab held on every outer mass agrees with.
#pragma once

#include <string>

#include "lab/stability.h"
#include "sim/sphere_grab.h"

struct GrabBound {
  GrabSpring spring;
  StabilityMargin stiffest;  // the grab added whole to the stiffest mode
  StabilityMargin alone;     // the grab alone on a freely moving mass
  bool holds = false;
  // Empty when it holds; else one clause naming the value and the bound:
  // "GRABK 1 is too stiff for the ball: a grab held breaks the stiffness
  // bound (ratio 2.16)".
  std::string why;
  // "grab stiffness", "grab damping", "grab values" or "ball" (the ball
  // breaks its bound with no grab) for scripts; empty when it holds.
  std::string broken;
};

// The grab's bound on the lattice's margin (the one the verdict formed:
// c_max, the point mass, the softened ks and kd, DRAG).
GrabBound grabBound(const StabilityMargin& lattice, const GrabSpring& spring);

// One line for the report: "grab: GRABK 0.05, GRABD 0.05 held on any outer
// mass: stable (stiffness ratio 0.917, damping ratio 0.612)", or the reason.
std::string grabLine(const GrabBound& bound);
