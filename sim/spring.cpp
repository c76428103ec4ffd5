/*
 * Forms a damped spring's force from its ends' positions and velocities, and cuts those velocities
 * when the spring is too long. The three public force methods share form, which either makes the
 * cut or declines the spring. Both ends must be set before any constants are softened or forces
 * formed. A cut changes velocities that later springs read, so the order of the springs affects
 * the result.
 */
#include "sim/spring.h"

#include <cstdlib>

#include "sim/spring_draw.h"

namespace {

// Bits of stretchedToMaxMode; bit 1 takes precedence over bit 2.
constexpr int kTakeOneVelocity = 1;  // one end, chosen at random, takes the other's velocity
constexpr int kShareSum = 2;         // both ends take the sum of the two velocities

constexpr float kOverStretchVelocityFactor = 0.1f;

}  // namespace

Spring::Spring(float ks_, float kd_, float maxLengthFactor_, int stretchedToMaxMode_)
    : ks(ks_), kd(kd_), maxLengthFactor(maxLengthFactor_), stretchedToMaxMode(stretchedToMaxMode_) {
  reset();
}

void Spring::reset() {
  restLength = 1.0f;
  maxLength = maxLengthFactor;
  overStretched = false;
}

double springSoftening(const Mass& a, const Mass& b) {
  // Masses 0.5 and 1 give 0.75; masses 2 and 4 average 3, which is capped to 1.
  const double mean = (double(a.mass) + b.mass) / 2.0;
  return mean < 1.0 ? mean : 1.0;
}

float softenedConstant(float k, double softening) {
  return float(k * softening);
}

void Spring::initRestLength() {
  const double length = Vector3::subtract(massB->position, massA->position).length();
  restLength = float(length);
  const double softening = springSoftening(*massA, *massB);
  // Scales the stored constants in place, so a second call would soften them again: at softening
  // 0.5, a ks of 8 becomes 4, then 2.
  ks = softenedConstant(ks, softening);
  kd = softenedConstant(kd, softening);
  maxLength = float(length * maxLengthFactor);
}

void Spring::retune(float ks_, float kd_, float maxLengthFactor_, int stretchedToMaxMode_,
                    double placedLength) {
  const double softening = springSoftening(*massA, *massB);
  // Starts from the unsoftened arguments, so repeated retunes do not compound.
  ks = softenedConstant(ks_, softening);
  kd = softenedConstant(kd_, softening);
  maxLengthFactor = maxLengthFactor_;
  stretchedToMaxMode = stretchedToMaxMode_;
  // restLength is already rounded to float; the double length gives the same maxLength as
  // initRestLength.
  maxLength = float(placedLength * maxLengthFactor);
}

void Spring::applyForce() {
  formForce();
  massA->force = Vector3::add(massA->force, force);
  massB->force = Vector3::subtract(massB->force, force);
}

void Spring::formForce() {
  form(true);
}

bool Spring::formHeldForce() {
  return form(false);
}

bool Spring::form(bool mayCut) {
  const Vector3 delta = Vector3::subtract(massB->position, massA->position);
  const double length = delta.length();
  const float lengthF = float(length);
  // Formed with the double length, so a spring at rest reads exactly 0.
  const float extension = float(length - restLength);

  Vector3 direction;  // unit vector from massA towards massB; zero when the ends meet
  if (lengthF != 0.0f) {
    direction = Vector3::divide(delta, lengthF);
  }

  overStretched = false;
  if (lengthF > maxLength) {
    // Leaves before the draw and the cut, so formForce can still make both later, in slot order.
    if (!mayCut) {
      return false;
    }
    overStretched = true;
    if (stretchedToMaxMode & kTakeOneVelocity) {
      if (springDraw() % 2 == 0) {
        massA->velocity = massB->velocity;
      } else {
        massB->velocity = massA->velocity;
      }
    } else if (stretchedToMaxMode & kShareSum) {
      massA->velocity = Vector3::add(massA->velocity, massB->velocity);
      // massA already holds the sum: velocities 1 and 3 both become 4, then 0.4 after the cut.
      massB->velocity = massA->velocity;
    }
    massA->velocity = Vector3::scale(massA->velocity, kOverStretchVelocityFactor);
    massB->velocity = Vector3::scale(massB->velocity, kOverStretchVelocityFactor);
  }

  // Read after the cut, so the damping acts on the reduced velocities.
  relativeVelocity = Vector3::subtract(massB->velocity, massA->velocity);
  // Positive pulls the ends together: extension 0.5 at ks 10, closing at speed 1 with kd 2, gives
  // 5 - 2 = 3.
  const float magnitude =
      float(double(extension) * ks + Vector3::dot(direction, relativeVelocity) * kd);
  force = Vector3::scale(direction, magnitude);
  return true;
}
