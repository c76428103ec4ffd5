// scriptedVerdict: quivel-lab's whole verdict on one configuration, the one
// `quivel-lab CONFIG` prints: the lattice's analysis before any step, then
// the scripted push, whose non-finite positions or springs past MLF turn a
// stable verdict unstable at the tick they were first seen.
#pragma once

#include "lab/push_run.h"
#include "lab/stability_verdict.h"

class SceneState;
class WorkerTeam;

// `scene`'s ball is freshly built from `config` (makeSphere) and never
// stepped, its input state at rest; the push steps it through the scene's
// tick, and leaves it as the last tick did (a caller that goes on with the
// fresh ball takes a snapshot first). A verdict that the lattice already
// calls unstable keeps its first reason, so the push is not run for it.
// Costs the c_max iteration and up to pushTicks + freeTicks steps of the
// lattice, on the threads of `team` when given: the push ends at the first
// tick that decides the verdict (positions non-finite), or at the script's
// end, and forms only the figures the verdict reads.
StabilityVerdict scriptedVerdict(const SphereConfig& config, SceneState& scene,
                                 const PushScript& script = PushScript(),
                                 WorkerTeam* team = nullptr);
