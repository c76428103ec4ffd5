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
  lattice.nz = config.nz;
  lattice.nxy = config.nxy;
  return true;
}

bool buildGridLattices(const MapGrid& grid, MapLattices& lattices, std::string& error) {
  const int cells = grid.latticeVaries() ? grid.cellCount() : 1;
  for (int cell = 0; cell < cells; ++cell) {
    if (lattices.of(grid.cellConfig(cell), error) == nullptr) {
      return false;
    }
  }
  return true;
}

const MapLattice* MapLattices::of(const SphereConfig& config, std::string& error) {
  Entry* entry = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::unique_ptr<Entry>& slot = entries_[{config.nz, config.nxy}];
    if (!slot) {
      slot = std::make_unique<Entry>();
    }
    entry = slot.get();
  }
  std::call_once(entry->once, [&] {
    if (!buildMapLattice(config, entry->lattice, entry->error) && entry->error.empty()) {
      entry->error = "cannot build the lattice";
    }
  });
  if (!entry->lattice.built()) {
    error = entry->error;
    return nullptr;
  }
  return &entry->lattice;
}

std::vector<const MapLattice*> MapLattices::built() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<const MapLattice*> lattices;
  for (const auto& kv : entries_) {
    if (kv.second->lattice.built()) {
      lattices.push_back(&kv.second->lattice);
    }
  }
  return lattices;
}

ValueRange LatticeBounds::stableKd(double ks, double drag) const {
  const StabilityMargin m = stabilityMargin(cMax, pointMass, ks * softening, 0.0, drag, softening);
  return stableKdRange(m);
}
