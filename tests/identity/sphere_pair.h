// Two spheres stepped side by side, one by the plain step and one by a fast
// form of it: the lattices and STMM modes they are shaken in, and the first
// float in which they differ. Shared by the identity tests of the step.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sim/soft_sphere.h"
#include "sim/sphere_build.h"
#include "sim/sphere_grab.h"
#include "tests/support/sphere_access.h"

namespace identity {

struct Lattice {
  const char* name;
  int nz;
  int nxy;
  float maxLengthFactor;  // small values tear springs often
  float shake;            // amplitude of the starting displacements and velocities
};

// Torn springs in every tick and none at all; the push's term A with a pull
// (NZ = 108); a ring of one point, whose ring springs have zero length.
constexpr Lattice kLattices[] = {
    {"default_ball_never_torn", 10, 10, 4.0f, 0.05f},
    {"default_ball_often_torn", 10, 10, 1.05f, 0.3f},
    {"fine_ball_sometimes_torn", 32, 32, 1.3f, 0.2f},
    {"tall_ball_pulled_by_term_a", 108, 5, 1.2f, 0.2f},
    {"single_point_rings", 6, 1, 1.1f, 0.3f},
};

struct Case {
  Lattice lattice;
  int stretchedToMaxMode;
};

inline void PrintTo(const Case& c, std::ostream* out) {
  *out << c.lattice.name << " (NZ " << c.lattice.nz << ", NXY " << c.lattice.nxy << ", MLF "
       << c.lattice.maxLengthFactor << ", STMM " << c.stretchedToMaxMode << ")";
}

inline std::string caseName(const testing::TestParamInfo<Case>& info) {
  return std::string(info.param.lattice.name) + "_mode" +
         std::to_string(info.param.stretchedToMaxMode);
}

inline std::uint32_t bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// A small generator of its own, so the shaking leaves rand() alone.
struct Shaker {
  std::uint32_t state;
  float next(float amplitude) {
    state = state * 1664525u + 1013904223u;
    return amplitude * (float(state >> 8) / float(1u << 24) * 2.0f - 1.0f);
  }
};

inline std::unique_ptr<SoftSphere> shakenSphere(const Case& c) {
  SphereConfig config{c.lattice.nz, c.lattice.nxy};
  config.maxLengthFactor = c.lattice.maxLengthFactor;
  config.stretchedToMaxMode = c.stretchedToMaxMode;
  auto sphere = makeSphere(config).ball;
  Shaker shaker{12345u};
  for (int i = 0; i < sphere->massCount; ++i) {
    Mass& m = SphereAccess(*sphere).mass(i);
    const Vector3 offset(shaker.next(c.lattice.shake), shaker.next(c.lattice.shake),
                         shaker.next(c.lattice.shake));
    m.position = Vector3::add(m.position, offset);
    m.nextPosition = Vector3::add(m.nextPosition, offset);
    m.velocity = Vector3(shaker.next(c.lattice.shake), shaker.next(c.lattice.shake),
                         shaker.next(c.lattice.shake));
  }
  return sphere;
}

// First difference between the two spheres, or empty when every float has
// the same bits.
// Hexadecimal, so that a difference in the last bit shows.
inline std::string exact(float f) {
  char text[32];
  std::snprintf(text, sizeof text, "%a", double(f));
  return text;
}

#define QUIVEL_SAME(what, a, b)                                                         \
  if (bits(a) != bits(b)) {                                                             \
    return std::string(what) + " differs: " + exact(a) + " (reference) vs " + exact(b); \
  }

inline std::string vectorDifference(const char* what, int index, const Vector3& a,
                                    const Vector3& b) {
  const std::string where = std::string(what) + " " + std::to_string(index);
  QUIVEL_SAME(where + ".x", a.x, b.x);
  QUIVEL_SAME(where + ".y", a.y, b.y);
  QUIVEL_SAME(where + ".z", a.z, b.z);
  return std::string();
}

// springMotion false leaves out the springs' own force and relative
// velocity, which a step may leave stale (ThreadedStep::keepSpringMotion).
inline std::string firstDifference(const SoftSphere& ref, const SoftSphere& fast,
                                   bool springMotion = true) {
  std::string d;
  for (int i = 0; i < ref.massCount; ++i) {
    const Mass& a = ref.mass(i);
    const Mass& b = fast.mass(i);
    QUIVEL_SAME("mass " + std::to_string(i) + " mass", a.mass, b.mass);
    QUIVEL_SAME("mass " + std::to_string(i) + " drag", a.drag, b.drag);
    if (!(d = vectorDifference("position of mass", i, a.position, b.position)).empty() ||
        !(d = vectorDifference("velocity of mass", i, a.velocity, b.velocity)).empty() ||
        !(d = vectorDifference("nextPosition of mass", i, a.nextPosition, b.nextPosition))
             .empty() ||
        !(d = vectorDifference("force of mass", i, a.force, b.force)).empty()) {
      return d;
    }
  }
  for (int i = 0; i < ref.springCount; ++i) {
    const Spring& a = ref.spring(i);
    const Spring& b = fast.spring(i);
    if (a.overStretched != b.overStretched) {
      return "overStretched of spring " + std::to_string(i) + " differs";
    }
    if (springMotion && (!(d = vectorDifference("force of spring", i, a.force, b.force)).empty() ||
                         !(d = vectorDifference("relativeVelocity of spring", i, a.relativeVelocity,
                                                b.relativeVelocity))
                              .empty())) {
      return d;
    }
    const std::string s = "spring " + std::to_string(i);
    QUIVEL_SAME(s + " restLength", a.restLength, b.restLength);
    QUIVEL_SAME(s + " maxLength", a.maxLength, b.maxLength);
    QUIVEL_SAME(s + " ks", a.ks, b.ks);
    QUIVEL_SAME(s + " kd", a.kd, b.kd);
  }
  for (int c = 0; c < 8; ++c) {
    if (!(d = vectorDifference("box corner", c, ref.boxCorners[c], fast.boxCorners[c])).empty()) {
      return d;
    }
  }
  for (int e = 0; e < 16; ++e) {
    QUIVEL_SAME("Transform element " + std::to_string(e), ref.elements[e], fast.elements[e]);
  }
  return std::string();
}

// Every lattice with every STMM mode.
inline std::vector<Case> allCases() {
  std::vector<Case> cases;
  for (const Lattice& l : kLattices) {
    for (int mode = 0; mode < 4; ++mode) {
      cases.push_back({l, mode});
    }
  }
  return cases;
}

// Two grabs held for 60 ticks of every 120, on masses that change, pulling
// towards targets that move: every step path must give the pull's bits too.
inline SphereGrabs grabsAt(const SoftSphere& ball, int tick) {
  SphereGrabs grabs;
  if ((tick / 60) % 2 == 1) {
    const int outer = ball.nz * ball.nxy;
    for (int g = 0; g < 2; ++g) {
      const int mass = (tick / 120 * 7 + g * 3) % outer;
      const float reach = 3.0f * float(1 + g) * ((tick % 10) / 10.0f);
      grabs.slots[2 * g].mass = mass;
      grabs.slots[2 * g].target =
          Vector3::add(ball.mass(mass).position, Vector3(reach, -reach, 0.5f * reach));
    }
    grabs.spring = {0.05f + 0.01f * float(tick % 3), 0.05f};
  }
  return grabs;
}

}  // namespace identity
