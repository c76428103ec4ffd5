// TickFault: whether one tick shows the ball breaking, by the test that
// quivel-lab's push run applies after every tick (push_run.h, feel.h): a
// mass whose position is no longer finite, or a spring that the tick's step
// found longer than MLF times its rest length. quivel-studio raises its
// alarm on the first tick that has one (studio/time_control.h), so the lab
// and the studio name the same tick for the same ball and pushes.
#pragma once

#include <string>

class SoftSphere;
struct SphereFigures;

enum class TickFault {
  kNone,
  kNotFinite,      // a position is NaN or infinite
  kOverStretched,  // a spring passed MLF in this tick's step
};

// From the figures measured after the tick (sphere_figures.h); a tick with
// both faults counts as non-finite, the one quivel-lab's verdict names first.
TickFault tickFault(const SphereFigures& figures);

// The same answer from the sphere itself, reading only the positions and
// the springs' over-stretch flags: for a caller that measures no figures.
TickFault tickFault(const SoftSphere& sphere);

// The fault in quivel-lab's words: "positions non-finite", "springs past
// MLF 1.01"; empty for kNone.
std::string tickFaultWords(TickFault fault, float maxLengthFactor);
