#include "lab/sphere_figures.h"

#include <cmath>

#include "sim/soft_sphere.h"

namespace {

void addMasses(const SoftSphere& sphere, SphereFigures& f) {
  for (int i = 0; i < sphere.massCount; ++i) {
    const Mass& m = sphere.masses[i];
    const Vector3& v = m.velocity;
    f.kinetic += 0.5 * m.mass * (double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    const Vector3& p = m.position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      f.finite = false;
    }
  }
}

void addSprings(const SoftSphere& sphere, SphereFigures& f) {
  for (int i = 0; i < sphere.springCount; ++i) {
    const Spring& spring = sphere.springs[i];
    const double length =
        Vector3::subtract(spring.massB->position, spring.massA->position).length();
    const double extension = length - spring.restLength;
    f.elastic += 0.5 * spring.ks * extension * extension;
    // Once NaN, the stretch is not known, whatever the later springs say.
    if (spring.restLength > 0.0f && !std::isnan(f.maxStretch)) {
      const double ratio = length / spring.restLength;
      if (std::isnan(ratio) || ratio > f.maxStretch) {
        f.maxStretch = ratio;
      }
    }
    if (spring.overStretched) {
      ++f.overStretched;
    }
  }
}

}  // namespace

SphereFigures measureFigures(const SoftSphere& sphere) {
  SphereFigures f;
  f.nz = sphere.nz;
  f.nxy = sphere.nxy;
  f.massCount = sphere.massCount;
  f.springCount = sphere.springCount;
  addMasses(sphere, f);
  addSprings(sphere, f);
  return f;
}
