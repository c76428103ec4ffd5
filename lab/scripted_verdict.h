// scriptedVerdict: quivel-lab's whole verdict on one configuration, the one
// `quivel-lab CONFIG` prints: the lattice's analysis before any step, then
// the scripted push, whose non-finite positions or springs past MLF turn a
// stable verdict unstable at the tick they were first seen.
#pragma once

#include <memory>

#include "lab/push_run.h"
#include "lab/stability_verdict.h"

class SoftSphere;

// `sphere` is freshly built from `config` and never stepped (buildSphereQuietly);
// the push steps it, so it is taken. A verdict that the lattice already calls
// unstable keeps its first reason, so the push is not run for it. Costs the
// c_max iteration and pushTicks + freeTicks steps of the lattice.
StabilityVerdict scriptedVerdict(const SphereConfig& config, std::unique_ptr<SoftSphere> sphere,
                                 const PushScript& script = PushScript());
