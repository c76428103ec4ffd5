// TickFault: whether one tick shows the ball breaking: a mass whose position
// is no longer finite, or a spring that the tick's step found longer than
// MLF times its rest length. tickFaultOf is the one test of it: the figures
// take it (sphere_figures.h), so quivel-lab's push run (push_run.h, feel.h)
// and quivel-studio's alarm (studio/time_control.h) read it from there, and
// the replay, which measures no figures, asks the ball itself; the lab and
// the studio name the same tick for the same ball and pushes because they
// ask the same function.
#pragma once

#include <string>

class SoftSphere;

enum class TickFault {
  kNone,
  kNotFinite,      // a position is NaN or infinite
  kOverStretched,  // a spring passed MLF in this tick's step
};

// The ball as the tick's step left it, reading only the positions and the
// springs' over-stretch flags; a tick with both faults counts as
// non-finite, the one quivel-lab's verdict names first.
TickFault tickFault(const SoftSphere& sphere);

// The test itself, on what a scan of the ball found: the sum in double of
// every position's coordinates, each mass's (x + y) + z in turn (finite
// exactly when every coordinate is), and whether any spring is
// over-stretched. tickFault scans for it; the figures, which pass over the
// masses and springs anyway, hand it their own sums.
TickFault tickFaultOf(double positionSum, bool anyOverStretched);

// The fault in quivel-lab's words: "positions non-finite", "springs past
// MLF 1.01"; empty for kNone.
std::string tickFaultWords(TickFault fault, float maxLengthFactor);
