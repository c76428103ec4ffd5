// The ball's motion taken out as a value and put back.
#include <cstddef>
#include <new>

#include "sim/soft_sphere.h"

SphereSnapshot SoftSphere::snapshot() const {
  SphereSnapshot state;
  // Both lists get their full size before anything is copied. If memory runs out, the default
  // snapshot goes back with nz 0, so taken() is false and restore refuses it.
  try {
    state.masses.resize(std::size_t(massCount));
    state.springs.resize(std::size_t(springCount));
  } catch (const std::bad_alloc&) {
    return SphereSnapshot();
  }
  for (int i = 0; i < massCount; ++i) {
    const Mass& m = masses_[i];
    state.masses[std::size_t(i)] = MassMotion{m.position, m.velocity, m.nextPosition};
  }
  for (int i = 0; i < springCount; ++i) {
    const Spring& s = springs_[i];
    state.springs[std::size_t(i)] = SpringMotion{s.force, s.relativeVelocity, s.overStretched};
  }
  // Copies only the ball's Transform part.
  state.pose = *this;
  state.nz = nz;
  state.nxy = nxy;
  return state;
}

bool SoftSphere::restore(const SphereSnapshot& state) {
  // Every check comes before the first write, so a refused snapshot leaves the ball unchanged. The
  // loops below index the snapshot by the ball's own counts, so both sizes must match them.
  if (!state.taken() || state.nz != nz || state.nxy != nxy ||
      state.masses.size() != std::size_t(massCount) ||
      state.springs.size() != std::size_t(springCount)) {
    return false;
  }
  for (int i = 0; i < massCount; ++i) {
    const MassMotion& motion = state.masses[std::size_t(i)];
    Mass& m = masses_[i];
    m.position = motion.position;
    m.velocity = motion.velocity;
    m.nextPosition = motion.nextPosition;
    // The snapshot holds no force, and applyForce adds to what is there, so a leftover would leak
    // into the next step.
    m.force = Vector3();
  }
  for (int i = 0; i < springCount; ++i) {
    const SpringMotion& motion = state.springs[std::size_t(i)];
    Spring& s = springs_[i];
    s.force = motion.force;
    s.relativeVelocity = motion.relativeVelocity;
    s.overStretched = motion.overStretched;
  }
  Transform::operator=(state.pose);
  updateBoundingBox();
  return true;
}

// Unlike restore, this takes the force from the caller and does not refit the box; i must lie in
// [0, massCount).
void SoftSphere::setMassState(int i, const MassMotion& motion, const Vector3& force) {
  Mass& m = masses_[i];
  m.position = motion.position;
  m.velocity = motion.velocity;
  m.nextPosition = motion.nextPosition;
  m.force = force;
}

void SoftSphere::setOverStretched(int i, bool flag) {
  springs_[i].overStretched = flag;
}
