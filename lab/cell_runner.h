// CellRunner: one worker's ball for a map's cells. Building a ball for every
// cell would print the sphere's progress line or silence stderr for the
// whole process while other threads run; instead each worker builds one
// ball, keeps its fresh state, and before every cell puts that state back
// and gives the ball the cell's constants with SoftSphere::retune, which
// sets them as a fresh build would. What a cell then computes is what one
// quivel-lab run of the cell's configuration computes, bit for bit.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lab/map_cell.h"
#include "lab/map_lattice.h"
#include "math/transform.h"
#include "sim/mass.h"
#include "sim/spring.h"

class SoftSphere;

class CellRunner {
 public:
  // Builds the ball of base with its progress line kept off stderr: create
  // runners on one thread at a time, before the cells start.
  explicit CellRunner(const SphereConfig& base);
  ~CellRunner();
  CellRunner(const CellRunner&) = delete;
  CellRunner& operator=(const CellRunner&) = delete;

  bool built() const { return sphere_ != nullptr; }

  // The lab's verdict and figures for config, whose NZ and NXY must be the
  // base's. keepGoing is asked before every tick of the push; false, and the
  // cell is abandoned (returns false, cell untouched).
  bool run(int index, const SphereConfig& config, const MapLattice& lattice,
           const PushScript& script, const std::function<bool()>& keepGoing, MapCell& cell);

 private:
  void restore();  // the ball as it stood when built, before any step

  std::unique_ptr<SoftSphere> sphere_;
  std::vector<Mass> masses_;
  std::vector<Spring> springs_;  // their masses are sphere_'s own
  Transform pose_;
  Vector3 box_[8];
};
