/*
 * Solves the quadratic of a mode's tick matrix: a negative discriminant gives a swinging pair,
 * otherwise two real roots.
 */
#include "lab/mode_roots.h"

#include <cmath>

ModeRoots modeRoots(double w, double gamma, double drag) {
  const double d = drag * (1.0 - gamma);
  const double b = 1.0 + d;  // lambda^2 - b lambda + q
  const double q = d + w;
  const double disc = b * b - 4.0 * q;
  ModeRoots roots;
  if (disc < 0.0) {
    const double im = std::sqrt(-disc) / 2.0;
    roots.first = {b / 2.0, im};
    roots.second = {b / 2.0, -im};
    roots.oscillates = true;
    roots.periodTicks = 2.0 * M_PI / std::arg(roots.first);
  } else {
    // The larger root in magnitude first; the pair's product is q.
    const double s = std::sqrt(disc);
    // Adding s with b's own sign avoids cancellation. With w = 0, gamma = 0 and drag = 0.5, b =
    // 1.5, q = 0.5 and s = 0.5 give roots 1 and 0.5.
    const double big = b >= 0.0 ? (b + s) / 2.0 : (b - s) / 2.0;
    roots.first = big;
    roots.second = big != 0.0 ? q / big : (b >= 0.0 ? (b - s) / 2.0 : (b + s) / 2.0);
  }
  roots.decayPerTick = std::abs(roots.first);
  return roots;
}
