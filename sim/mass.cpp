#include "sim/mass.h"

Mass::Mass(float drag_) : drag(drag_) {
  reset();
}

void Mass::reset() {
  mass = 1.0f;
  force = Vector3();
  position = Vector3();
  velocity = Vector3();
  nextPosition = Vector3();
}

void Mass::integrate() {
  position.copyFrom(nextPosition);
  // The quotient is a vector of floats before it is added.
  velocity = Vector3::add(velocity, Vector3::divide(force, mass));
  nextPosition = Vector3::add(position, velocity);
  force = Vector3();
  // Drag acts on the velocity of the next tick; nextPosition already has the
  // full new velocity.
  velocity = Vector3::scale(velocity, drag);
}
