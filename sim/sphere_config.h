// SphereConfig: the eight values that shape and tune the soft sphere, as
// quivel.cfg sets them (core/config.h reads the file).
#pragma once

// Built-in spring constants and drag, used when quivel.cfg does not set them.
// With these the default ball (NZ = NXY = 10) is stable and still wobbles a
// few times after a push. The explicit integration holds the lattice's
// stiffest mode (c_max about 8) only while KD lies between two limits: above
// (KS - (1 - DRAG) / c_max) / DRAG, or that mode's swing grows, and below
// (1 + (1 + c_max KS / 2) / DRAG) / c_max, or it flips sign every tick and
// grows; at DRAG 0.95, (KS - 0.006) / 0.95 < KD < 0.25 + 0.53 KS. KD merely
// as large as KS is not enough (KS = KD = 0.15 grows). quivel-lab gives the
// exact range for any configuration.
constexpr float kDefaultKs = 0.15f;
constexpr float kDefaultKd = 0.18f;
constexpr float kDefaultDrag = 0.95f;

// The eight values of quivel.cfg, in the order the log block shows them.
struct SphereConfig {
  int nz = 10;                   // NZ: rings per shell
  int nxy = 10;                  // NXY: masses per ring
  float forceDamp = 100.0f;      // FD: divisor of the push on the sphere
  float ks = kDefaultKs;         // KS: spring stiffness, before the build softens it
  float kd = kDefaultKd;         // KD: spring damping, before the build softens it
  float maxLengthFactor = 4.0f;  // MLF: a spring's maximum length per rest length
  int stretchedToMaxMode = 2;    // STMM: response to an over-stretched spring, by bits
  float drag = kDefaultDrag;     // DRAG: factor on every mass's velocity each tick
};

// All eight values alike, bit for bit in effect: a NaN read from a file
// differs from everything, itself included.
inline bool sameValues(const SphereConfig& a, const SphereConfig& b) {
  return a.nz == b.nz && a.nxy == b.nxy && a.forceDamp == b.forceDamp && a.ks == b.ks &&
         a.kd == b.kd && a.maxLengthFactor == b.maxLengthFactor &&
         a.stretchedToMaxMode == b.stretchedToMaxMode && a.drag == b.drag;
}
