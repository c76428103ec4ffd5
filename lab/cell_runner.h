// CellRunner: one worker's ball for a map's cells. Building a ball for every
// cell would cost a lattice's build each time; instead each worker builds
// one ball, keeps its fresh state, and before every cell puts that state
// back and gives the ball the cell's constants with SoftSphere::retune,
// which sets them as a fresh build would. A cell of another NZ or NXY
// builds that lattice's ball in its place. What a cell then computes is
// what one quivel-lab run of the cell's configuration computes, bit for
// bit: the same push through the same tick (SceneState::update).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/scene_state.h"
#include "lab/map_cell.h"
#include "lab/map_lattice.h"
#include "sim/sphere_snapshot.h"

class CellRunner {
 public:
  // Builds the ball of base, without its build line; runners may be made on
  // any thread.
  explicit CellRunner(const SphereConfig& base);
  CellRunner() = default;  // no ball until the first cell's
  ~CellRunner();
  CellRunner(const CellRunner&) = delete;
  CellRunner& operator=(const CellRunner&) = delete;

  bool built() const { return scene_.sphere() != nullptr; }

  // The lab's verdict and figures for config; lattice must be config's NZ
  // and NXY. keepGoing is asked before every tick of the push; false, and
  // the cell is abandoned (returns false, cell untouched).
  bool run(int index, const SphereConfig& config, const MapLattice& lattice,
           const PushScript& script, const std::function<bool()>& keepGoing, MapCell& cell);

 private:
  bool build(const SphereConfig& config);  // a fresh ball of config's lattice

  SceneState scene_;      // its ball, steered by the push
  SphereSnapshot fresh_;  // the ball as it stood when built, before any step
  int nz_ = 0, nxy_ = 0;  // the ball's lattice
};
