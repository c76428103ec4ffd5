// MapLattice: the part of a map's work that no cell changes. The axes (KS,
// KD, DRAG, FD, MLF) leave NZ and NXY alone, so every cell has the same
// lattice: the same rest shape, point mass, softening and c_max. They are
// found once, from a ball built from the map's configuration.
#pragma once

#include <memory>
#include <string>

#include "lab/lattice_modes.h"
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

  bool built() const { return modes != nullptr; }
  LatticeBounds bounds() const { return {cMax, pointMass, softening}; }
};

// The lattice of config, or false with the one-line reason quivel-lab gives
// for a lattice it cannot build. Builds without the sphere's build line; any
// thread may call it.
bool buildMapLattice(const SphereConfig& config, MapLattice& lattice, std::string& error);
