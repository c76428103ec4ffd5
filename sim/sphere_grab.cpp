#include "sim/sphere_grab.h"

// The step's AVX2 path runs this same function, so its bits are the plain
// step's: no product may be fused into the sum after it.
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif

bool SphereGrabs::any() const {
  return heldCount() > 0;
}

int SphereGrabs::heldCount() const {
  int count = 0;
  for (const SphereGrab& slot : slots) {
    count += slot.held() ? 1 : 0;
  }
  return count;
}

void SphereGrabs::releaseAll() {
  for (SphereGrab& slot : slots) {
    slot = SphereGrab();
  }
}

namespace {

float pulled(float force, float target, float position, float velocity, double k, double c) {
  return float(double(force) + (k * (double(target) - double(position)) - c * double(velocity)));
}

}  // namespace

void pullGrabbedMasses(Mass* masses, int massCount, const SphereGrabs& grabs) {
  const double k = grabs.spring.stiffness;
  const double c = grabs.spring.damping;
  for (const SphereGrab& slot : grabs.slots) {
    if (!slot.held() || slot.mass >= massCount) {
      continue;
    }
    Mass& m = masses[slot.mass];
    m.force.x = pulled(m.force.x, slot.target.x, m.position.x, m.velocity.x, k, c);
    m.force.y = pulled(m.force.y, slot.target.y, m.position.y, m.velocity.y, k, c);
    m.force.z = pulled(m.force.z, slot.target.z, m.position.z, m.velocity.z, k, c);
  }
}
