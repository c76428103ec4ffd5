#include "sim/sphere_push.h"

// The step's fast path must match this bit for bit: no product may be fused
// into a following sum where this form rounds in between.
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif

#include <algorithm>

void pushFirstRing(Mass* masses, int massCount, int nxy, int nz, float forceDamp,
                   const Vector3& push) {
  const int n = nxy;
  const int termALow = (nz / 40) * n;   // term A reaches termALow < i < termAHigh,
  const int termAHigh = (nz / 36) * n;  // term B every i < termALow or i < n
  const double termAUnit = 1.0 / (double(n) * forceDamp * kPushStep);
  const double termBDivisor = double(forceDamp) * kPushStep;
  const int pushedEnd = std::max(std::max(termAHigh, termALow), n);
  for (int i = 0; i < massCount && i < pushedEnd; ++i) {
    Mass& m = masses[i];
    if (termALow < i && i < termAHigh) {
      const int w = (n - i) / n;  // 0 or negative: a pull against P
      const double f = termAUnit * w;
      m.force.x = float(m.force.x + double(push.x) * m.mass * f);
      m.force.y = float(m.force.y + double(push.y) * m.mass * f);
      m.force.z = float(m.force.z + double(push.z) * m.mass * f);
    }
    if (i < termALow || i < n) {
      m.force.x = float(m.force.x + double(push.x) * m.mass / termBDivisor);
      m.force.y = float(m.force.y + double(push.y) * m.mass / termBDivisor);
      m.force.z = float(m.force.z + double(push.z) * m.mass / termBDivisor);
    }
  }
}

int pushedMassCount(int massCount, int nxy, int nz) {
  const int reach = std::max(std::max((nz / 36) * nxy, (nz / 40) * nxy), nxy);
  return std::min(reach, massCount);
}
