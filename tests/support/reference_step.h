// The sphere's step in its straightforward form: every spring's applyForce in
// slot order, then the push and integrate of every mass in index order, the
// pose reset and the box refitted, exactly as the data model reads. Kept as
// the yardstick for SoftSphere::step, which must give the same bits: the
// bit-for-bit test in tests/perf and the benchmarks in bench/ both use it.
#pragma once

#include "sim/soft_sphere.h"

void stepReference(SoftSphere& sphere);
