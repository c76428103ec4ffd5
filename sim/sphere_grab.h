// The grab: a mass of the outer shell held on a damped spring of its own.
//
// A user takes hold of a mass and pulls it towards a target point; the step
// adds, to that mass's force, F = k (target - x) - c v, with x the mass's
// position and v its velocity as the springs read them in the same tick.
// The force enters the step where the push does, after the springs and
// before any mass integrates, so a step stays one function of the ball, the
// push and the grabs. Letting go is emptying the slot: nothing of the grab
// stays in the ball, which then wobbles back on its own springs.
#pragma once

#include "math/vector3.h"
#include "sim/list_view.h"
#include "sim/mass.h"

// At most this many masses held at once: the mouse is one, and a touch
// screen gives one to each finger.
constexpr int kMaxGrabs = 5;

// The grab's spring, per unit of the mass's displacement (stiffness) and of
// its velocity (damping). quivel.cfg's GRABK and GRABD set them for the
// tools; quivel itself does not read them. With these the default ball stays
// within its stability bound under a grab held on any outer mass (quivel-lab
// checks a setting: the grab's stiffness and damping added to the lattice's
// stiffest mode), and a grab still moves the ball by several units a second.
constexpr float kDefaultGrabK = 0.05f;
constexpr float kDefaultGrabD = 0.05f;

struct GrabSpring {
  float stiffness = kDefaultGrabK;  // GRABK: k
  float damping = kDefaultGrabD;    // GRABD: c
};

inline bool sameGrabSpring(const GrabSpring& a, const GrabSpring& b) {
  return a.stiffness == b.stiffness && a.damping == b.damping;
}

// One slot of the grabs: empty, or the index of the held mass and where it
// is pulled to, in world coordinates.
struct SphereGrab {
  int mass = -1;  // -1: the slot is empty
  Vector3 target;
  bool held() const { return mass >= 0; }
};

// What the step reads: every slot in order, and the one spring they share.
struct SphereGrabs {
  SphereGrab slots[kMaxGrabs];
  GrabSpring spring;

  bool any() const;
  int heldCount() const;
  void releaseAll();
};

// Adds every held slot's pull to its mass's force, slots in order (two slots
// on one mass add up in that order). Each component is formed in double as
// force + (k (target - x) - c v) and stored as a float. A slot whose mass is
// outside [0, massCount) is passed over. Allocates nothing.
void pullGrabbedMasses(Mass* masses, int massCount, const SphereGrabs& grabs);

// Draws each held slot as a line from its mass to its target, the mass
// marked with a point, unlit and over the frame, in world coordinates: the
// caller has the camera's view current. Puts back the lighting, depth test,
// texturing, line width, point size and colour it changes. Defined with the
// OpenGL code in sphere_grab_draw.cpp (library quivel_sim_gl). A slot
// whose mass is not in masses is passed over.
void drawGrabs(ListView<const Mass> masses, const SphereGrabs& grabs);
