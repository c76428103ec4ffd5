// The push: how one tick's steering reaches the sphere's masses.
//
// Steering moves the sphere's pose; the step reads the displacement P held
// there and turns it into a force on the outer shell's first ring (and, on
// lattices of 36 rings or more, on a few rings after it), then the pose is
// reset. The force is proportional to each mass, so the velocity it adds is
// the same for every mass it reaches: P / (FD * kPushStep) per tick.
#pragma once

#include "math/vector3.h"
#include "sim/mass.h"

// Distance per tick that one held keypad key steers the controlled object.
// The push divides by it, so one held key adds 1 / FD of a unit velocity to
// the first ring whatever this step is.
constexpr float kPushStep = 1.4f;

// Adds the push of the steering displacement `push` to the forces of the
// masses [0, massCount) it reaches, in index order, on a lattice of nz rings
// of nxy points. Integer divisions truncate toward zero; products and
// quotients are formed in double and each force component is stored as a
// float. Allocates nothing.
void pushFirstRing(Mass* masses, int massCount, int nxy, int nz, float forceDamp,
                   const Vector3& push);

// How many masses from index 0 on the push may reach on such a lattice (at
// most massCount): no mass after them gains a force from pushFirstRing.
int pushedMassCount(int massCount, int nxy, int nz);
