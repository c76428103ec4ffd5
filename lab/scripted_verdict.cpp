#include "lab/scripted_verdict.h"

#include "core/scene_state.h"
#include "lab/feel.h"
#include "lab/lattice_modes.h"
#include "sim/soft_sphere.h"

StabilityVerdict scriptedVerdict(const SphereConfig& config, SceneState& scene,
                                 const PushScript& script, WorkerTeam* team) {
  const SoftSphere& sphere = *scene.sphere();
  const LatticeModes modes(sphere);
  StabilityVerdict verdict = analyseLattice(config, sphere, modes);
  if (!verdict.stable()) {
    return verdict;  // the run would keep this reason: foldRunOutcome
  }
  // The push as quivel-lab drives it: the program's own tick, the sphere
  // steered with the input state at rest.
  PushEffort effort;
  effort.team = team;
  effort.verdictOnly = true;
  const PushRun run = runPush(scene, modes, script, {}, effort);
  const StabilityMargin& m = verdict.margin;
  foldRunOutcome(verdict, measureFeel(run, m.mass, m.ks, m.kd, config.drag));
  return verdict;
}
