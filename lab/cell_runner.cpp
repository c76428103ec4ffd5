#include "lab/cell_runner.h"

#include <algorithm>
#include <utility>

#include "lab/feel.h"
#include "lab/push_run.h"
#include "lab/stability_verdict.h"
#include "sim/soft_sphere.h"

CellRunner::CellRunner(const SphereConfig& base) {
  build(base);
}

bool CellRunner::build(const SphereConfig& config) {
  if (!latticeProblem(config.nz, config.nxy).empty()) {
    return false;
  }
  std::unique_ptr<SoftSphere> sphere = buildSphereQuietly(config);
  if (sphere->buildError) {
    return false;
  }
  nz_ = config.nz;
  nxy_ = config.nxy;
  masses_.assign(sphere->masses, sphere->masses + sphere->massCount);
  springs_.assign(sphere->springs, sphere->springs + sphere->springCount);
  pose_ = *sphere;
  std::copy(sphere->boxCorners, sphere->boxCorners + 8, box_);
  scene_.replaceSphere(std::move(sphere));
  return true;
}

CellRunner::~CellRunner() = default;

void CellRunner::restore() {
  SoftSphere& sphere = *scene_.sphere;
  std::copy(masses_.begin(), masses_.end(), sphere.masses);
  std::copy(springs_.begin(), springs_.end(), sphere.springs);
  static_cast<Transform&>(sphere) = pose_;
  std::copy(box_, box_ + 8, sphere.boxCorners);
}

bool CellRunner::run(int index, const SphereConfig& config, const MapLattice& lattice,
                     const PushScript& script, const std::function<bool()>& keepGoing,
                     MapCell& cell) {
  if ((!built() || config.nz != nz_ || config.nxy != nxy_) && !build(config)) {
    return false;
  }
  restore();
  if (!scene_.sphere->retune(config)) {
    return false;
  }
  StabilityVerdict verdict =
      analyseLattice(config, *scene_.sphere, lattice.mode, lattice.pointMass);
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
