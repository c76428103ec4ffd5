/*
 * Keeps two parallel arrays in step: `held.slots` has the mass and target of each grab, `planes_`
 * the pointer and drag plane at the same index. A pointer's grab runs through take, drag and
 * letGo, which find its slot by searching for the pointer. A replay addresses slots directly
 * through hold, retarget and release.
 */
#include "core/grab_set.h"

int GrabSet::take(int pointer, const SoftSphere& sphere, const Camera& camera, const PickRay& ray) {
  if (pointer < 0 || slotOf(pointer) >= 0) {
    return -1;
  }
  // The lowest free slot is taken: if 0 is let go while 1 stays held, the next grab gets 0.
  int slot = 0;
  while (slot < kMaxGrabs && held.slots[slot].held()) {
    ++slot;
  }
  if (slot == kMaxGrabs) {
    return -1;
  }
  const PickHit hit = pickOuterMass(sphere, ray);
  if (hit.mass < 0) {
    return -1;
  }
  // Nothing is written before this point, so a refused take leaves every slot as it was.
  Plane& plane = planes_[slot];
  plane.pointer = pointer;
  plane.point = sphere.mass(hit.mass).position;
  plane.normal = camera.forward();
  Vector3 target = plane.point;  // a ray along the plane leaves the mass where it is
  meetPlane(ray, plane.point, plane.normal, target);
  held.slots[slot].mass = hit.mass;
  held.slots[slot].target = target;
  return slot;
}

int GrabSet::drag(int pointer, const PickRay& ray) {
  const int slot = slotOf(pointer);
  if (slot < 0) {
    return -1;
  }
  const Plane& plane = planes_[slot];
  return meetPlane(ray, plane.point, plane.normal, held.slots[slot].target) ? slot : -1;
}

int GrabSet::letGo(int pointer) {
  const int slot = slotOf(pointer);
  if (slot >= 0) {
    release(slot);
  }
  return slot;
}

int GrabSet::slotOf(int pointer) const {
  for (int slot = 0; slot < kMaxGrabs; ++slot) {
    // A slot counts only while held, whatever pointer its plane still names.
    if (held.slots[slot].held() && planes_[slot].pointer == pointer) {
      return slot;
    }
  }
  return -1;
}

void GrabSet::letGoAll() {
  held.releaseAll();
  for (Plane& plane : planes_) {
    plane = Plane();
  }
}

bool GrabSet::hold(int slot, int mass, const Vector3& target) {
  if (slot < 0 || slot >= kMaxGrabs || mass < 0) {
    return false;
  }
  // With the pointer back at -1, one that held this slot no longer finds it.
  planes_[slot] = Plane();
  held.slots[slot].mass = mass;
  held.slots[slot].target = target;
  return true;
}

bool GrabSet::release(int slot) {
  if (slot < 0 || slot >= kMaxGrabs) {
    return false;
  }
  held.slots[slot] = SphereGrab();
  planes_[slot] = Plane();
  return true;
}

bool GrabSet::retarget(int slot, const Vector3& target) {
  if (slot < 0 || slot >= kMaxGrabs || !held.slots[slot].held()) {
    return false;
  }
  // The plane stays, so a pointer's next drag replaces this target.
  held.slots[slot].target = target;
  return true;
}
