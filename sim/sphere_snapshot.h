// SphereSnapshot: a ball's motion as a value: the pose that carries the
// steering into the next step, every mass's position, velocity and next
// position, and what the last step left in every spring (the force and the
// relative velocity that the views draw, the over-stretch flag that the
// figures count). With the lattice's constants (which SoftSphere::retune
// sets), that is all a step reads: a ball restored from a snapshot steps to
// the same bits as the ball the snapshot was taken of.
#pragma once

#include <vector>

#include "math/transform.h"
#include "math/vector3.h"

struct MassMotion {
  Vector3 position;
  Vector3 velocity;
  Vector3 nextPosition;
};

struct SpringMotion {
  Vector3 force;
  Vector3 relativeVelocity;
  bool overStretched;
};

struct SphereSnapshot {
  int nz = 0;  // the lattice it was taken of; 0 when none was taken
  int nxy = 0;
  Transform pose;
  std::vector<MassMotion> masses;     // in the ball's mass order
  std::vector<SpringMotion> springs;  // in the ball's spring order

  // False for a snapshot that could not be taken (no memory for it).
  bool taken() const { return nz > 0; }
};
