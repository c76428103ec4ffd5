// SphereFigures: the numbers that describe the ball as it stands after a
// step: its counts, its kinetic and elastic energy and what the drag took,
// its most stretched and most compressed spring, and its over-stretched
// springs. quivel-lab samples them every tick of its push (push_run.h) and
// quivel-studio's panel and chart show them. Reads only; the sphere knows
// nothing of them.
#pragma once

#include "lab/tick_fault.h"

class SoftSphere;

struct SphereFigures {
  int nz = 0;
  int nxy = 0;
  int massCount = 0;
  int springCount = 0;
  double kinetic = 0.0;  // sum of m |velocity|^2 / 2 over the masses
  double elastic = 0.0;  // sum of ks (length - restLength)^2 / 2 over the springs
  // What the drag took from the kinetic energy in the last tick: the step
  // scales each velocity by the mass's DRAG after using it, so the velocity
  // before was velocity / DRAG, of either sign. NaN when a mass's DRAG is 0
  // (all of it went, and nothing tells how much there was).
  double dragTook = 0.0;
  double maxStretch = 0.0;  // largest length / restLength; 0 for a ball without springs
  double minStretch = 0.0;  // smallest length / restLength: the most compressed spring
  int overStretched = 0;    // springs that this tick's step found over-stretched
  // Springs whose length / restLength is NaN or infinite: a blown-up ball's
  // step finds none of them over-stretched, since NaN compares false.
  int nonFiniteStretch = 0;
  TickFault fault = TickFault::kNone;  // tickFault of the ball measured, from the figures' own pass

  double total() const { return kinetic + elastic; }
};

// Sums in double precision, lengths at the masses' drawn positions. Springs
// of zero rest length (a mass joined to itself) have no ratio. A NaN length
// makes maxStretch and minStretch NaN, so a ball that has blown up says so;
// an infinite one makes maxStretch infinite.
SphereFigures measureFigures(const SoftSphere& sphere);
