/*
 * Keeps a running largest stretch ratio that can be built in separate runs and joined. A NaN is
 * held apart by its index, because comparisons with it are false and would lose it.
 */
#include "sim/spring_stretch.h"

#include <cmath>

#include "sim/spring.h"

double stretchRatio(const Spring& spring) {
  const double length = Vector3::subtract(spring.massB->position, spring.massA->position).length();
  return length / spring.restLength;
}

void SpringStretch::take(int index, double ratio) {
  if (std::isnan(ratio)) {
    if (firstNaN < 0) {
      firstNaN = index;
    }
  } else if (!measured || ratio > largest) {
    // A ratio is never below +0, so the larger one is fmax's answer.
    largest = ratio;
    measured = true;
  }
}

void SpringStretch::join(const SpringStretch& later) {
  // An index already held here comes earlier in slot order, so it wins: 7 joined with 12 stays 7.
  if (firstNaN < 0) {
    firstNaN = later.firstNaN;
  }
  if (later.measured && (!measured || later.largest > largest)) {
    largest = later.largest;
    measured = true;
  }
}

double SpringStretch::value(const Spring* springs) const {
  if (firstNaN >= 0) {
    return stretchRatio(springs[firstNaN]);
  }
  return measured ? largest : 0.0;
}
