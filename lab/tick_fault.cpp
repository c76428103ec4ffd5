#include "lab/tick_fault.h"

#include <cmath>
#include <cstdio>

#include "sim/soft_sphere.h"

TickFault tickFault(const SoftSphere& sphere) {
  // One pass without a branch per mass keeps the scan at the memory's pace.
  double sum = 0.0;
  for (int i = 0; i < sphere.massCount; ++i) {
    const Vector3& p = sphere.mass(i).position;
    sum += double(p.x) + double(p.y) + double(p.z);
  }
  if (!std::isfinite(sum)) {
    return tickFaultOf(sum, false);  // the springs cannot change the answer
  }
  for (int i = 0; i < sphere.springCount; ++i) {
    if (sphere.spring(i).overStretched) {
      return tickFaultOf(sum, true);
    }
  }
  return tickFaultOf(sum, false);
}

TickFault tickFaultOf(double positionSum, bool anyOverStretched) {
  // A sum is finite exactly when every term is: float positions summed in
  // double cannot overflow, so only a NaN or an infinity makes it non-finite.
  if (!std::isfinite(positionSum)) {
    return TickFault::kNotFinite;
  }
  return anyOverStretched ? TickFault::kOverStretched : TickFault::kNone;
}

std::string tickFaultWords(TickFault fault, float maxLengthFactor) {
  switch (fault) {
    case TickFault::kNotFinite:
      return "positions non-finite";
    case TickFault::kOverStretched: {
      char words[48];
      std::snprintf(words, sizeof words, "springs past MLF %g", double(maxLengthFactor));
      return words;
    }
    case TickFault::kNone:
      break;
  }
  return "";
}
