#include "lab/sphere_figures.h"

#include <cmath>

#include "sim/soft_sphere.h"

namespace {

double squaredLength(const Vector3& v) {
  return double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z;
}

// Also sums the positions for tickFaultOf, as tickFault does: one pass
// over the masses for both.
void addMasses(const SoftSphere& sphere, SphereFigures& f, double& positionSum) {
  for (int i = 0; i < sphere.massCount; ++i) {
    const Mass& m = sphere.mass(i);
    positionSum += double(m.position.x) + double(m.position.y) + double(m.position.z);
    const double kinetic = 0.5 * m.mass * squaredLength(m.velocity);
    f.kinetic += kinetic;
    const double drag = m.drag;
    f.dragTook += drag != 0.0 ? kinetic * (1.0 / (drag * drag) - 1.0) : NAN;  // a negative DRAG too
  }
}

void addSprings(const SoftSphere& sphere, SphereFigures& f) {
  bool stretchKnown = true;
  bool anyRatio = false;
  for (int i = 0; i < sphere.springCount; ++i) {
    const Spring& s = sphere.spring(i);
    const double length = Vector3::subtract(s.massB->position, s.massA->position).length();
    const double extension = length - s.restLength;
    f.elastic += 0.5 * s.ks * extension * extension;
    if (s.overStretched) {
      ++f.overStretched;
    }
    if (s.restLength <= 0.0f) {
      continue;  // a spring of no rest length has no ratio
    }
    const double ratio = length / s.restLength;
    if (!std::isfinite(ratio)) {
      ++f.nonFiniteStretch;
    }
    if (!stretchKnown) {
      continue;
    }
    if (std::isnan(ratio)) {
      // Once NaN, the stretch is not known, whatever the later springs say.
      f.maxStretch = f.minStretch = ratio;
      stretchKnown = false;
      continue;
    }
    f.maxStretch = anyRatio ? std::fmax(f.maxStretch, ratio) : ratio;
    f.minStretch = anyRatio ? std::fmin(f.minStretch, ratio) : ratio;
    anyRatio = true;
  }
}

}  // namespace

SphereFigures measureFigures(const SoftSphere& sphere) {
  SphereFigures f;
  f.nz = sphere.nz;
  f.nxy = sphere.nxy;
  f.massCount = sphere.massCount;
  f.springCount = sphere.springCount;
  double positionSum = 0.0;
  addMasses(sphere, f, positionSum);
  addSprings(sphere, f);
  f.fault = tickFaultOf(positionSum, f.overStretched > 0);
  return f;
}
