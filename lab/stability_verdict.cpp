/*
 * Judges a configuration from its lattice before any step, then lets a measured push overturn a
 * stable result. The analysis computes the stability margin first, tests the settings in a fixed
 * order and then the two bounds, and the first fault found becomes the reason. Ranges of KS or KD
 * are attached only where changing that value could help. Folding in the run comes after the
 * analysis, and the one-line text is made from whatever the verdict then holds.
 */
#include "lab/stability_verdict.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include "lab/feel.h"
#include "lab/lattice_modes.h"
#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"

namespace {

// fmt must take exactly one double; text beyond 63 characters is cut short.
std::string format(const char* fmt, double a) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, a);
  return buf;
}

// "FD nan, KS inf": every value of the five that is not a finite number.
std::string nonFiniteValues(const SphereConfig& c) {
  const struct {
    const char* key;
    float value;
  } values[] = {{"FD", c.forceDamp},
                {"KS", c.ks},
                {"KD", c.kd},
                {"MLF", c.maxLengthFactor},
                {"DRAG", c.drag}};
  std::string list;
  for (const auto& v : values) {
    if (!std::isfinite(v.value)) {
      list += (list.empty() ? "" : ", ") + std::string(v.key) + " " + format("%g", v.value);
    }
  }
  return list;
}

// The first setting that breaks the ball whatever the springs do; kStable
// when there is none.
VerdictReason settingFault(const SphereConfig& c, std::string& why) {
  // This test comes first because NaN compares false with everything: a NaN setting would pass all
  // the checks below and come out as kStable.
  const std::string nonFinite = nonFiniteValues(c);
  if (!nonFinite.empty()) {
    why = "not a finite number: " + nonFinite;
    return VerdictReason::kNotFinite;
  }
  if (c.forceDamp == 0.0f) {
    why = "FD 0 divides the push by zero: 0/0 makes every position NaN from the first tick";
    return VerdictReason::kNoForceDamp;
  }
  if (c.maxLengthFactor <= 1.0f) {
    why = "MLF " + format("%g", c.maxLengthFactor) +
          " counts a spring at rest as over-stretched: MLF must be above 1";
    return VerdictReason::kMaxLengthAtRest;
  }
  // With the check for 0 and below, this leaves DRAG strictly between 0 and 1, where the KS and KD
  // ranges have a meaning and their division by DRAG is defined.
  if (c.drag >= 1.0f) {
    why = "DRAG " + format("%g", c.drag) +
          " keeps every mass's velocity: no motion dies away, and no KS or KD can mend it";
    return VerdictReason::kDragKeepsMotion;
  }
  if (c.drag <= 0.0f) {
    why = "DRAG " + format("%g", c.drag) +
          " leaves a mass no velocity to carry from tick to tick: no swing dies away as a "
          "swing, and no KS or KD can mend it";
    return VerdictReason::kDragStopsMotion;
  }
  if (c.ks <= 0.0f) {
    why = "KS must be above 0 for a dent to spring back";
    return VerdictReason::kNoStiffness;
  }
  if (c.kd < 0.0f) {
    why = "KD must not be below 0: a negative damping feeds every swing";
    return VerdictReason::kNegativeDamping;
  }
  return VerdictReason::kStable;
}

}  // namespace

// Some reasons share a key, both DRAG faults for one, so code that must tell them apart has to
// read reason itself.
const char* StabilityVerdict::reasonKey() const {
  switch (reason) {
    case VerdictReason::kStable:
      return "";
    case VerdictReason::kNoLattice:
      return "lattice";
    case VerdictReason::kNotFinite:
      return "not_finite";
    case VerdictReason::kNoForceDamp:
      return "force_damp";
    case VerdictReason::kMaxLengthAtRest:
      return "max_length";
    case VerdictReason::kDragKeepsMotion:
    case VerdictReason::kDragStopsMotion:
      return "drag";
    case VerdictReason::kNoStiffness:
    case VerdictReason::kNoSpringPulls:
      return "restoring";
    case VerdictReason::kNegativeDamping:
      return "negative_damping";
    case VerdictReason::kStiffnessBound:
      return "stiffness";
    case VerdictReason::kDampingBound:
      return "damping";
    case VerdictReason::kRunNotFinite:
      return "run_not_finite";
    case VerdictReason::kRunOverStretched:
      return "run_over_stretched";
  }
  return "";
}

StabilityVerdict analyseLattice(const SphereConfig& config, const SoftSphere& sphere,
                                const LatticeModes& modes) {
  return analyseLattice(config, sphere, modes.largestMode(), modes.pointMass());
}

StabilityVerdict analyseLattice(const SphereConfig& config, const SoftSphere& sphere,
                                const ModeValue& mode, double pointMass) {
  StabilityVerdict v;
  v.config = config;
  v.massCount = sphere.massCount;
  v.springCount = sphere.springCount;
  // Spring 0 speaks for the whole lattice: its softened ks and kd go into the margin, so the
  // sphere must have at least one spring.
  const Spring& spring = sphere.spring(0);
  // Both bounds grow with c, so a setting judged at the top of c_max's
  // interval holds wherever in it c_max lies.
  v.margin = stabilityMargin(mode.value, pointMass, spring.ks, spring.kd, config.drag,
                             sphere.springSoftening());
  v.margin.cMaxIsBound = !mode.converged;
  v.margin.cMaxLow = mode.low;
  v.largestMode = modeRoots(v.margin.stiffnessLeft, v.margin.dampingLeft, config.drag);

  v.reason = settingFault(config, v.why);
  if (v.reason == VerdictReason::kNoStiffness) {
    // When only KS is wrong, the KS that holds at this KD can mend it.
    if (config.kd >= 0.0f && v.margin.cMax > 0.0) {
      // KD is tested here because settingFault stops at KS before it looks at KD. With c/m = 2,
      // DRAG 0.9, KD 0 and softening 1, the range is 0 to 0.1 / 2 = 0.05.
      v.ksRange = stableKsRange(v.margin);
    }
    return v;
  }
  if (v.reason == VerdictReason::kNegativeDamping) {
    // Likewise a negative KD alone: the KD that holds at this KS.
    if (v.margin.cMax > 0.0) {
      // KS needs no test of its own: settingFault reaches KD only after finding KS above 0.
      v.kdRange = stableKdRange(v.margin);
    }
    return v;
  }
  if (v.reason != VerdictReason::kStable) {
    return v;
  }
  // Without this test a largest mode of 0 would pass as stable: w and gamma are then 0, and both
  // bounds hold for DRAG below 1. The negated comparison catches NaN as well.
  if (!(v.margin.cMax > 0.0)) {
    v.reason = VerdictReason::kNoSpringPulls;
    v.why = "no spring of this lattice has a length to keep: nothing pulls a dent back";
    return v;
  }
  // Stiffness is named when both bounds break. With c/m = 2, DRAG 0.9, KS 0.2, KD 0 and softening
  // 1, w is 0.4 against a bound of 0.1; the ranges then give KS below 0.05 at this KD, or KD from
  // about 0.167 to 1.167 at this KS.
  if (!v.margin.stiffnessHolds || !v.margin.dampingHolds) {
    const bool stiffness = !v.margin.stiffnessHolds;
    v.reason = stiffness ? VerdictReason::kStiffnessBound : VerdictReason::kDampingBound;
    v.why = std::string("the ") + (stiffness ? "stiffness" : "damping") + " bound breaks";
    v.ksRange = stableKsRange(v.margin);
    v.kdRange = stableKdRange(v.margin);
  }
  return v;
}

// An unstable verdict keeps its earlier reason. Non-finite positions outrank over-stretched
// springs even when the stretch came first, and the margin is left alone, so an unstable run can
// still show both ratios below 1.
void foldRunOutcome(StabilityVerdict& v, const FeelMetrics& feel) {
  if (!v.stable()) {
    return;
  }
  if (!feel.finite) {
    v.reason = VerdictReason::kRunNotFinite;
    v.runTick = feel.firstNonFiniteTick;
    v.why = "the push made positions non-finite at tick " + std::to_string(v.runTick);
  } else if (feel.overStretchedSpringTicks > 0) {
    v.reason = VerdictReason::kRunOverStretched;
    v.runTick = feel.firstOverStretchTick;
    v.why = "the push stretched springs past MLF " + format("%g", v.config.maxLengthFactor) +
            " at tick " + std::to_string(v.runTick);
  }
}

std::string verdictLine(const StabilityVerdict& v) {
  if (!v.usable()) {
    return "unusable: cannot build the lattice: " + v.buildError;
  }
  // From the top of c_max's interval when it is one: bounds from above.
  const char* bound = v.margin.cMaxIsBound ? "at most " : "";
  const std::string ratios = "(stiffness ratio " + std::string(bound) +
                             format("%.3f", v.margin.stiffnessRatio) + ", damping ratio " + bound +
                             format("%.3f", v.margin.dampingRatio) + ")";
  if (v.stable()) {
    return "stable " + ratios;
  }
  return "unstable: " + v.why + " " + ratios;
}
