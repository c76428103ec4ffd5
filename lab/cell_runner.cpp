/*
 * Computes one map cell on a ball that is reused from cell to cell. A cell rebuilds the ball only
 * if its lattice differs, puts the fresh state back, sets the constants, analyses the lattice, and
 * pushes the ball. The outcome of the push is then folded into the verdict before the cell is
 * written.
 */
#include "lab/cell_runner.h"

#include <utility>

#include "lab/feel.h"
#include "lab/push_run.h"
#include "lab/stability_verdict.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"

CellRunner::CellRunner(const SphereConfig& base) {
  build(base);
}

bool CellRunner::build(const SphereConfig& config) {
  SphereBuild made = makeSphere(config);
  if (!made.built()) {
    return false;
  }
  // Both steps that can fail come before any member changes, so after a failure the old ball, its
  // snapshot and nz_, nxy_ still belong together.
  SphereSnapshot fresh = made.ball->snapshot();
  if (!fresh.taken()) {
    return false;
  }
  fresh_ = std::move(fresh);
  nz_ = config.nz;
  nxy_ = config.nxy;
  scene_.replaceSphere(std::move(made.ball));
  return true;
}

CellRunner::~CellRunner() = default;

bool CellRunner::run(int index, const SphereConfig& config, const MapLattice& lattice,
                     const PushScript& script, const std::function<bool()>& keepGoing,
                     MapCell& cell) {
  if ((!built() || config.nz != nz_ || config.nxy != nxy_) && !build(config)) {
    return false;
  }
  // The constants are retune's to set; the motion is the fresh build's.
  if (!scene_.sphere()->restore(fresh_) || !scene_.sphere()->retune(config)) {
    return false;
  }
  // Stands before runPush, while the ball is still in its built state.
  StabilityVerdict verdict =
      analyseLattice(config, *scene_.sphere(), lattice.mode, lattice.pointMass);
  const PushRun run = runPush(scene_, *lattice.modes, script, keepGoing);
  if (int(run.ticks.size()) != script.pushTicks + script.freeTicks) {
    return false;  // cancelled
  }
  const StabilityMargin& m = verdict.margin;
  const FeelMetrics feel = measureFeel(run, m.mass, m.ks, m.kd, config.drag);
  foldRunOutcome(verdict, feel);
  cell = mapCellOf(index, verdict, feel);
  return true;
}
