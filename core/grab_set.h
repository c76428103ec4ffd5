// GrabSet: the grabs a user holds on the ball, one per pointer (the mouse,
// or each finger on a touch screen), and how the pointers move their targets.
//
// A pointer that presses on the ball takes the mass pickOuterMass gives; its
// target then lies on the plane through that mass's position at the moment
// of the grab, facing the camera as it stood then, and follows the pointer's
// ray on that plane, also after the camera moves. The step reads `held`; a
// replay, which knows each target already, sets the slots through hold and
// release and never picks.
#pragma once

#include "core/pick_ray.h"
#include "math/camera.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_grab.h"

class GrabSet {
 public:
  SphereGrabs held;  // the slots and the spring the step reads

  // Pointers are numbered from 0 (the mouse is 0); a negative one takes
  // nothing. For `pointer`, takes the mass the ray meets on the ball and aims the
  // slot at the point under the pointer on the grab's plane. The slot taken,
  // or -1 when the ray meets no triangle, every slot is held, or the pointer
  // already holds one.
  int take(int pointer, const SoftSphere& sphere, const Camera& camera, const PickRay& ray);

  // Moves the pointer's target to where its ray meets the grab's plane. The
  // slot moved, or -1 when the pointer holds none or its ray misses the
  // plane (the target stays).
  int drag(int pointer, const PickRay& ray);

  // Lets go of the pointer's grab: its slot, or -1 when it held none.
  int letGo(int pointer);

  // The slot the pointer holds, or -1.
  int slotOf(int pointer) const;

  // Empties every slot (a reset, a new ball, Escape); the spring stays.
  void letGoAll();

  // A replay's grab: slot holds `mass` pulled towards `target`, with no
  // pointer; release empties it. Slots outside [0, kMaxGrabs) are refused.
  bool hold(int slot, int mass, const Vector3& target);
  bool release(int slot);
  bool retarget(int slot, const Vector3& target);

 private:
  struct Plane {
    int pointer = -1;
    Vector3 point;
    Vector3 normal;
  };
  Plane planes_[kMaxGrabs];
};
