// The step's AVX2 kernels: the two heavy phases of SoftSphere::step, the
// springs acting and the masses integrating, eight springs and one mass's
// vectors at a time. Each gives the bits of the plain phase it stands for
// (Spring::applyForce for every spring; Mass::integrate for every mass and
// SoftSphere::updateBoundingBox), which the identity tests check.
#pragma once

#include <vector>

#include "math/vector3.h"
#include "sim/mass.h"
#include "sim/spring.h"
#include "sim/spring_row.h"
#include "sim/spring_stretch.h"

// A spring's force in its slot of four floats: fx, fy, fz, 0.
inline void keepForce(const Spring& spring, float* slot) {
  slot[0] = spring.force.x;
  slot[1] = spring.force.y;
  slot[2] = spring.force.z;
  slot[3] = 0.0f;
}

// True where this build has the kernels and the processor runs AVX2. Call
// the two below only then.
bool stepKernelsAvailable();

// Every spring's applyForce, in slot order, eight at a time where none of the
// eight is over-stretched; an over-stretched spring and those after it in its
// batch take applyForce itself, so its velocity cut reaches them.
void applySpringsInBatches(Spring* springs, int count);

// Mass::integrate for masses [0, count), with boxCorners fitted around their
// new positions in the same pass, as updateBoundingBox fits them. Does
// nothing when count is 0.
void integrateAndFitVectors(Mass* masses, int count, Vector3* boxCorners);

// The threaded step's two kernels.
// Spring::formHeldForce for springs [first, last), eight at a time, each
// held spring's force also in its slot (keepForce); the index of every
// spring found over-stretched (left untouched, its slot too) is appended to
// torn, in slot order. slots is 16-byte aligned, four floats per spring.
// Where stretch is given, the stretch of the springs' ends as they stood
// (over-stretched springs included) joins it. Where rows are given
// (rows[i] for spring i, its ends indices into masses), the constants and
// ends are read from them, and a held spring is left as it was, over-stretch
// flag included: only its slot takes its force (the last few springs of a
// run, past whole batches, are formed as without rows).
void formHeldForcesInBatches(Spring* springs, int first, int last, float* slots,
                             std::vector<int>& torn, SpringStretch* stretch = nullptr,
                             const SpringRow* rows = nullptr, const Mass* masses = nullptr);

// Mass::integrate for masses [0, count), widening lo and hi (which the caller
// starts) around their new positions as updateBoundingBox widens its box.
void integrateAndWidenBox(Mass* masses, int count, Vector3& lo, Vector3& hi);
