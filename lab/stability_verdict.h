// StabilityVerdict: quivel-lab's answer on one configuration, before any
// step: can the lattice be built, does any setting break the ball whatever
// the springs do, and do the springs keep every lattice mode bounded
// (stability.h). quivel-studio, at start-up and on every reload, calls
// analyseLattice on the ball it builds and shows verdictLine; quivel-lab
// adds the outcome of its push with foldRunOutcome.
//
// Settings that break the ball, each with its own reason, in this order:
//   - a value that is not a finite number (FD, KS, KD, MLF, DRAG);
//   - FD 0: the push is divided by zero, 0/0 from the first tick;
//   - MLF at or below 1: a spring at rest already counts as over-stretched;
//   - DRAG at or above 1, or at or below 0: no mode decays, whatever KS and
//     KD are;
//   - KS at or below 0 (a dent never springs back), KD below 0;
//   - the stiffness or the damping bound.
// KS and KD ranges are offered only where moving that one value can mend
// the setting: for the two bounds, KS for KS at or below 0 and KD for KD
// below 0, never where another value breaks the ball.
#pragma once

#include <memory>
#include <string>

#include "lab/mode_roots.h"
#include "lab/stability.h"
#include "sim/sphere_config.h"

class LatticeModes;
struct ModeValue;
class SoftSphere;
struct FeelMetrics;

enum class VerdictReason {
  kStable,
  kNoLattice,         // NZ or NXY cannot be built: buildError says why
  kNotFinite,         // a value is NaN or infinite
  kNoForceDamp,       // FD 0
  kMaxLengthAtRest,   // MLF <= 1
  kDragKeepsMotion,   // DRAG >= 1
  kDragStopsMotion,   // DRAG <= 0
  kNoStiffness,       // KS <= 0
  kNegativeDamping,   // KD < 0
  kNoSpringPulls,     // the lattice has no spring with a direction (c_max 0)
  kStiffnessBound,    // a growing swing at c_max
  kDampingBound,      // a root below -1 at c_max
  kRunNotFinite,      // the push run's positions turned non-finite
  kRunOverStretched,  // a spring passed MLF during the push run
};

struct StabilityVerdict {
  SphereConfig config;
  std::string buildError;  // non-empty when the lattice cannot be built
  int massCount = 0;
  int springCount = 0;
  StabilityMargin margin;  // c_max, the point mass, the softened ks, kd and both ratios
  ModeRoots largestMode;   // roots of the mode at c_max: its swing and growth or decay
  VerdictReason reason = VerdictReason::kStable;
  std::string why;     // one clause naming the setting and what it does; empty when stable
  int runTick = 0;     // for the run's reasons: the first tick it was seen
  ValueRange ksRange;  // KS that holds at the configured KD and DRAG; empty: none offered
  ValueRange kdRange;  // KD that holds at the configured KS and DRAG; empty: none offered

  bool usable() const { return buildError.empty(); }
  bool stable() const { return reason == VerdictReason::kStable; }
  // "stiffness", "damping", "restoring", "drag", ...: a short key for scripts;
  // empty when stable.
  const char* reasonKey() const;
};

// The whole analysis of `config` on a sphere built from it (makeSphere,
// without its build line) and not yet stepped, with its modes: c_max and
// every setting judged. Keeps no reference to anything; safe to call on
// every reload, and the caller goes on to push the same ball. Costs the
// c_max iteration: some 0.1 s at NZ = NXY = 100 with the build
// (quivel_lab_bench).
StabilityVerdict analyseLattice(const SphereConfig& config, const SoftSphere& sphere,
                                const LatticeModes& modes);

// The same with the lattice's c_max (LatticeModes::largestMode) and point
// mass already known: a map of many settings on one lattice finds them once.
// The verdict is the one analyseLattice gives for the same values.
StabilityVerdict analyseLattice(const SphereConfig& config, const SoftSphere& sphere,
                                const ModeValue& mode, double pointMass);

// A stable verdict turns unstable when the run's positions turned non-finite
// or any spring passed MLF; an unstable one keeps its first reason.
void foldRunOutcome(StabilityVerdict& verdict, const FeelMetrics& feel);

// The one verdict line, without a newline:
//   "stable (stiffness ratio 0.846, damping ratio 0.538)"
//   "unstable: the stiffness bound breaks (stiffness ratio 1.072, damping ratio 0.506)"
//   "unstable: DRAG 1 keeps every mass's velocity: ... (stiffness ratio ..., ...)"
//   "unusable: cannot build the lattice: NZ is 0, ..."
// The ratios are the left sides over their bounds (stability.h): below 1
// holds.
std::string verdictLine(const StabilityVerdict& verdict);
