// Spring: a linear spring and damper along the line between two masses.
//
// The spring refers to its masses without owning them; the sphere owns both
// and keeps them at fixed addresses. Forces are in the units of Mass::force:
// per tick, with no time step.
#pragma once

#include "math/vector3.h"
#include "sim/mass.h"

// The factor a spring's ks and kd are softened by: springs between light
// masses get weaker, never stiffer, so it is the mean of the two masses
// where that is below 1, and 1 otherwise.
double springSoftening(const Mass& a, const Mass& b);

// A spring constant as a spring with that softening holds it: the product
// formed in double, stored as a float (a softening of 1 keeps k exactly).
float softenedConstant(float k, double softening);

class Spring {
 public:
  Vector3 force;             // last applyForce's force: added to massA, subtracted from massB
  Vector3 relativeVelocity;  // massB.velocity - massA.velocity seen by the last applyForce
  Mass* massA = nullptr;     // first end; set by the lattice
  Mass* massB = nullptr;     // second end; set by the lattice
  bool overStretched;        // the last applyForce found the spring longer than maxLength
  float restLength;          // no elastic force at this length
  float maxLength;           // above this length the spring is over-stretched
  float ks;                  // stiffness
  float kd;                  // damping along the spring
  float maxLengthFactor;     // maxLength as a multiple of restLength
  int stretchedToMaxMode;    // over-stretch response, by its two lowest bits

  Spring(float ks, float kd, float maxLengthFactor, int stretchedToMaxMode);
  // No stiffness, no damping and no ends: a ball's list slot before its
  // build joins the spring.
  Spring() : Spring(0.0f, 0.0f, 1.0f, 0) {}

  // restLength 1, maxLength = maxLengthFactor, not over-stretched; ks and kd
  // are kept.
  void reset();

  // Call once, after both masses stand at their starting positions: the
  // spring becomes relaxed at its current length, and ks and kd are softened
  // by springSoftening(massA, massB).
  void initRestLength();

  // Gives the spring new constants as the constructor and initRestLength
  // would have given them, keeping its rest length: ks and kd softened by its
  // masses, maxLength = placedLength * maxLengthFactor, where placedLength is
  // the length initRestLength measured (in double).
  void retune(float ks, float kd, float maxLengthFactor, int stretchedToMaxMode,
              double placedLength);

  // Call once per tick, before any mass integrates. An over-stretched spring
  // cuts its ends' velocities to a tenth at once (after the exchange its mode
  // asks for, which may call rand() once); later springs and integrate see it.
  void applyForce();

  // applyForce without its last step: force, relativeVelocity and
  // overStretched are set and an over-stretched spring cuts its ends'
  // velocities, but neither end's force changes. The threaded step forms
  // every spring this way and then lets each mass add its springs' forces.
  void formForce();

  // formForce for a spring that its ends, as they stand, hold within
  // maxLength; true. An over-stretched spring is left as it was, its ends
  // untouched and nothing drawn, and the answer is false.
  bool formHeldForce();

 private:
  bool form(bool mayCut);  // formForce when mayCut, formHeldForce otherwise
};
