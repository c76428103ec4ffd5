// The lattice's analysis of a configuration, built for the purpose: what
// the verdict tests ask of a setting. The programs build the ball they go
// on to push and analyse that one (analyseLattice).
#pragma once

#include "lab/lattice_modes.h"
#include "lab/stability_verdict.h"
#include "sim/sphere_build.h"

// Builds the lattice (without its build line), finds c_max and judges every
// setting; a lattice that cannot be built is kNoLattice with its reason in
// buildError.
inline StabilityVerdict analyseConfig(const SphereConfig& config) {
  StabilityVerdict v;
  v.config = config;
  const SphereBuild build = makeSphere(config);
  if (!build.built()) {
    v.reason = VerdictReason::kNoLattice;
    v.buildError = build.problem;
    return v;
  }
  const LatticeModes modes(*build.ball);
  return analyseLattice(config, *build.ball, modes);
}
