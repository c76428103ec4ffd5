#include "lab/map_lattice.h"

#include "lab/stability_verdict.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"

bool buildMapLattice(const SphereConfig& config, MapLattice& lattice, std::string& error) {
  const SphereBuild build = makeSphere(config);
  if (!build.built()) {
    error = "cannot build the lattice: " + build.problem;
    return false;
  }
  const SoftSphere* sphere = build.ball.get();
  lattice.modes = std::make_unique<LatticeModes>(*sphere);
  lattice.mode = lattice.modes->largestMode();
  lattice.cMax = lattice.mode.value;
  lattice.pointMass = lattice.modes->pointMass();
  lattice.softening = sphere->springSoftening();
  lattice.massCount = sphere->massCount;
  lattice.springCount = sphere->springCount;
  return true;
}

ValueRange LatticeBounds::stableKd(double ks, double drag) const {
  const StabilityMargin m = stabilityMargin(cMax, pointMass, ks * softening, 0.0, drag, softening);
  return stableKdRange(m);
}
