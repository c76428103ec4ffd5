#include "lab/cell_runner.h"

#include <algorithm>

#include "lab/feel.h"
#include "lab/push_run.h"
#include "lab/stability_verdict.h"
#include "sim/soft_sphere.h"

CellRunner::CellRunner(const SphereConfig& base) {
  if (!latticeProblem(base.nz, base.nxy).empty()) {
    return;
  }
  std::unique_ptr<SoftSphere> sphere = buildSphereQuietly(base);
  if (sphere->buildError) {
    return;
  }
  masses_.assign(sphere->masses, sphere->masses + sphere->massCount);
  springs_.assign(sphere->springs, sphere->springs + sphere->springCount);
  pose_ = *sphere;
  std::copy(sphere->boxCorners, sphere->boxCorners + 8, box_);
  sphere_ = std::move(sphere);
}

CellRunner::~CellRunner() = default;

void CellRunner::restore() {
  std::copy(masses_.begin(), masses_.end(), sphere_->masses);
  std::copy(springs_.begin(), springs_.end(), sphere_->springs);
  static_cast<Transform&>(*sphere_) = pose_;
  std::copy(box_, box_ + 8, sphere_->boxCorners);
}

bool CellRunner::run(int index, const SphereConfig& config, const MapLattice& lattice,
                     const PushScript& script, const std::function<bool()>& keepGoing,
                     MapCell& cell) {
  if (!sphere_) {
    return false;
  }
  restore();
  if (!sphere_->retune(config)) {
    return false;
  }
  StabilityVerdict verdict = analyseLattice(config, *sphere_, lattice.mode, lattice.pointMass);
  const PushRun run = runPush(*sphere_, *lattice.modes, script, keepGoing);
  if (int(run.ticks.size()) != script.pushTicks + script.freeTicks) {
    return false;  // cancelled
  }
  const StabilityMargin& m = verdict.margin;
  const FeelMetrics feel = measureFeel(run, m.mass, m.ks, m.kd, config.drag);
  foldRunOutcome(verdict, feel);
  cell = mapCellOf(index, verdict, feel);
  return true;
}
