// SphereConfig: the eight values that shape and tune the soft sphere, as
// quivel.cfg sets them (app/config.h reads the file).
#pragma once

// Built-in spring constants and drag, used when quivel.cfg does not set them.
// With these the default ball (NZ = NXY = 10) is stable and still wobbles a
// few times after a push: KD must stay at least about KS, or the explicit
// integration of the lattice rings up.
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
