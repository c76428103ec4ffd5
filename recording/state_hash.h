// The fingerprint of a ball's state that recordings carry: equal hashes mean
// (but for a 64-bit collision) the same motion, bit for bit.
#pragma once

#include <cstdint>

class SoftSphere;

// A 64-bit hash of the bit patterns of every mass's position, velocity,
// nextPosition and force, every spring's over-stretch flag, and the pose
// whose displacement the next step turns into a push. Floats are hashed as
// their bits, so -0 and 0, or two NaNs, tell apart. A recording takes one
// every tick, so it reads eight bytes a round: a few nanoseconds a mass,
// against some 30 for the step.
std::uint64_t hashSphereState(const SoftSphere& sphere);
