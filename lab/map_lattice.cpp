/*
 * Builds the lattice data that cells share and keeps one copy for each pair of NZ and NXY.
 * MapLattices::of finds or makes the entry, has buildMapLattice fill it once, and returns a
 * pointer to it or the stored failure. buildGridLattices calls it ahead of time for the cells of a
 * grid.
 */
#include "lab/map_lattice.h"

#include "lab/stability_verdict.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"

Outcome buildMapLattice(const SphereConfig& config, MapLattice& lattice) {
  const SphereBuild build = makeSphere(config);
  if (!build.built()) {
    return Outcome::failed("cannot build the lattice: " + build.problem);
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
  return {};
}

Outcome buildGridLattices(const MapGrid& grid, MapLattices& lattices) {
  // Without an axis that changes the lattice, all cells share cell 0's NZ and NXY, so one request
  // is enough.
  const int cells = grid.latticeVaries() ? grid.cellCount() : 1;
  for (int cell = 0; cell < cells; ++cell) {
    if (const Result<const MapLattice*> lattice = lattices.of(grid.cellConfig(cell)); !lattice) {
      return lattice.outcome();
    }
  }
  return {};
}

Result<const MapLattice*> MapLattices::of(const SphereConfig& config) {
  Entry* entry = nullptr;
  {
    // The mutex covers only the lookup, so different lattices can be built at the same time.
    // Entries sit behind pointers and keep their address as the map grows.
    std::lock_guard<std::mutex> lock(mutex_);
    std::unique_ptr<Entry>& slot = entries_[{config.nz, config.nxy}];
    if (!slot) {
      slot = std::make_unique<Entry>();
    }
    entry = slot.get();
  }
  // A failure is kept like a success: later callers get the same reason and no second build is
  // tried.
  std::call_once(entry->once, [&] {
    const Outcome built = buildMapLattice(config, entry->lattice);
    if (!built) {
      entry->built =
          Outcome::failed(built.reason().empty() ? "cannot build the lattice" : built.reason());
    }
  });
  if (!entry->built) {
    return Result<const MapLattice*>::failed(entry->built);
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
  // KS times the softening gives the springs' own ks. KD goes in as 0 because its range is what is
  // being sought.
  const StabilityMargin m = stabilityMargin(cMax, pointMass, ks * softening, 0.0, drag, softening);
  return stableKdRange(m);
}
