// Mass: one point of the soft sphere's lattice.
//
// Time is counted in ticks: velocity is a displacement per tick and the step
// has no time-step factor. The springs and the sphere's push add to force
// during a tick; integrate then turns it into motion and clears it.
#pragma once

#include "math/vector3.h"

class Mass {
 public:
  float mass;            // inertia; the lattice sets it to 100 / massCount
  Vector3 force;         // sum of the forces since the last integrate
  Vector3 position;      // where the mass is this tick: what springs measure and what is drawn
  Vector3 velocity;      // displacement per tick
  Vector3 nextPosition;  // where the mass will be next tick, already integrated
  float drag;            // factor on velocity at the end of every integrate

  explicit Mass(float drag);
  // mass 1, all four vectors zero, drag 1: a ball's list slot before its
  // build gives the mass its own.
  Mass() : Mass(1.0f) {}

  // mass 1, all four vectors zero; drag is kept.
  void reset();

  // One tick: position takes nextPosition, the force changes velocity, the new
  // velocity gives the next position, the force is cleared and drag slows the
  // velocity that the next tick adds to. mass is not tested: 0 gives inf/NaN.
  void integrate();
};
