#include "lab/map_lattice.h"

#include "lab/stability_verdict.h"
#include "sim/soft_sphere.h"

bool buildMapLattice(const SphereConfig& config, MapLattice& lattice, std::string& error) {
  const std::string problem = latticeProblem(config.nz, config.nxy);
  const std::unique_ptr<SoftSphere> sphere = problem.empty() ? buildSphereQuietly(config) : nullptr;
  if (!sphere || sphere->buildError) {
    error = "cannot build the lattice: " + (sphere ? std::string(sphere->buildError) : problem);
    return false;
  }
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
