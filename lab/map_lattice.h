// MapLattice: the part of a map's work that the spring keys (KS, KD, DRAG,
// FD, MLF) do not change: the lattice's rest shape, point mass, softening
// and c_max, found once from a ball of that NZ and NXY. MapLattices holds
// one for every lattice a map's cells ask for: a map without NZ, NXY or K
// axes has one.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/outcome.h"
#include "core/result.h"
#include "lab/lattice_modes.h"
#include "lab/map_grid.h"
#include "lab/stability.h"
#include "sim/sphere_config.h"

// What the two bounds need of a lattice.
struct LatticeBounds {
  double cMax = 0.0;
  double pointMass = 0.0;
  double softening = 1.0;

  // The KD that meets both bounds at this KS and DRAG, in quivel.cfg's
  // units (stability.h, stableKdRange); empty where none does.
  ValueRange stableKd(double ks, double drag) const;
};

struct MapLattice {
  std::unique_ptr<LatticeModes> modes;  // shared by every cell: read only
  ModeValue mode;                       // c_max as LatticeModes::largestMode found it, once
  double cMax = 0.0;                    // mode.value
  double pointMass = 0.0;
  double softening = 1.0;  // the springs' ks and kd over KS and KD
  int massCount = 0;
  int springCount = 0;
  int nz = 0, nxy = 0;

  bool built() const { return modes != nullptr; }
  LatticeBounds bounds() const { return {cMax, pointMass, softening}; }
};

// The lattice of config, or a failure with the one-line reason quivel-lab
// gives for a lattice it cannot build. Builds without the sphere's build
// line; any thread may call it.
Outcome buildMapLattice(const SphereConfig& config, MapLattice& lattice);

// Every lattice the grid's cells stand on, in lattices; fails with the
// first one's reason that cannot be built.
class MapLattices;
Outcome buildGridLattices(const MapGrid& grid, MapLattices& lattices);

// Each lattice built once, by the first thread that asks for it (others
// asking meanwhile wait for that one), then shared read-only. Any thread may
// call of(); a lattice stays where it is while this lives.
class MapLattices {
 public:
  // The lattice of config's NZ and NXY, or the reason it cannot be built.
  Result<const MapLattice*> of(const SphereConfig& config);
  // Every lattice built so far, by NZ then NXY; not while cells are computed.
  std::vector<const MapLattice*> built() const;

 private:
  struct Entry {
    std::once_flag once;
    MapLattice lattice;
    Outcome built;
  };
  mutable std::mutex mutex_;
  std::map<std::pair<int, int>, std::unique_ptr<Entry>> entries_;
};
