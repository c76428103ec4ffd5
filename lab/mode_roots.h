// ModeRoots: how one lattice mode moves from tick to tick.
//
// A mode of value c (see lattice_modes.h) with springs ks, kd and point mass m
// feels w = c ks / m per unit displacement and gamma = c kd / m per unit
// velocity. One tick of the step on the mode's coordinate, with position p
// (what the springs measure), next n (nextPosition) and velocity v:
//
//   u  = v - w p - gamma v         the springs' force over the mass, added
//   p' = n                         position lags nextPosition by one tick
//   n' = n + u
//   v' = DRAG u                    drag acts on what the next tick adds to
//
// so (p, n, v) follows the matrix
//
//   [ 0    1   0            ]
//   [ -w   1   1 - gamma    ]
//   [ -Dw  0   D (1 - gamma)]
//
// whose characteristic polynomial, with d = D (1 - gamma), is
// lambda (lambda^2 - (1 + d) lambda + d + w). The root 0 is the lag; the
// quadratic's two roots carry the motion.
#pragma once

#include <complex>

struct ModeRoots {
  std::complex<double> first;  // the root of larger modulus (imaginary part >= 0)
  std::complex<double> second;
  bool oscillates = false;    // a complex pair: the mode swings
  double periodTicks = 0.0;   // 2 pi / arg(first) when it swings, otherwise 0
  double decayPerTick = 0.0;  // |first|: the amplitude's factor per tick
};

ModeRoots modeRoots(double w, double gamma, double drag);
