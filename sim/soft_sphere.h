// SoftSphere: a hollow ball of two concentric shells of point masses held in
// shape by damped springs, covered on the outside by triangles.
//
// Terms: shell 0 is the outer shell (radius 10), shell 1 the inner one
// (radius 20/3). Each shell has nz rings (ring 0 nearest +Z) of nxy points;
// mass (s, r, p) is mass(s * nz * nxy + r * nxy + p), and point p + 1 wraps
// to point 0 at the end of a ring. Masses, box and triangles live in world
// coordinates: the Transform only carries one tick's steering to the step,
// which turns it into a push on ring 0 of the outer shell and resets it.
//
// Files: the step in soft_sphere.cpp (its AVX2 kernels in soft_sphere_avx2.cpp,
// the push in sphere_push.cpp); the build, the retune and the box in
// soft_sphere_lattice.cpp; the drawing in soft_sphere_draw.cpp.
#pragma once

#include <cstdio>
#include <string>

#include "math/transform.h"
#include "math/vector3.h"
#include "sim/list_view.h"
#include "sim/mass.h"
#include "sim/owned_list.h"
#include "sim/sphere_config.h"
#include "sim/sphere_grab.h"
#include "sim/sphere_snapshot.h"
#include "sim/sphere_views.h"
#include "sim/spring.h"
#include "sim/surface_triangle.h"

// Where the scene builds the ball. The lab and the benchmarks build it here
// too, so that the lattice's float rounding is the program's own.
constexpr Vector3 kSceneCentre(20.0f, 15.0f, 40.0f);

// Empty when a lattice of nz rings of nxy points can be built, otherwise a
// one-line reason: nz or nxy below 1, or a count or list size that does not
// fit a 32-bit signed integer. Allocates nothing. makeSphere applies it
// itself; a reader applies it to refuse counts before anything is built.
std::string latticeProblem(int nz, int nxy);

struct SphereBuild;

class SoftSphere : public Transform {
 public:
  Vector3 centre;         // centre of both shells at construction
  SphereViews views;      // what draw() shows
  Vector3 boxCorners[8];  // corners 0-3 around the face x = min, 4-7 around x = max

  const int triangleCount;  // 2 * nxy * (nz - 1): the polar caps stay open
  const int nz;
  const int nxy;
  const int shellSpringCount;  // 2 * nxy * (3 * nz - 2)
  const int massCount;         // 2 * nxy * nz
  const int springCount;       // massCount + shellSpringCount: shell springs first
  float forceDamp = 0.0f;      // divisor of the push
  float ambient[4] = {};
  float diffuse[4] = {};
  float specular[4] = {};
  float emission[4] = {};

  // A ball exists only built: makeSphere (sphere_build.h) makes it. It is
  // neither copied nor moved: its springs point into its own masses.
  SoftSphere(const SoftSphere&) = delete;
  SoftSphere& operator=(const SoftSphere&) = delete;

  // The lists, to read: mass i numbered as above, spring i in
  // slot order (the shell springs, then the massCount between the shells),
  // triangle i of the outer surface. Mass, spring and triangle references
  // stay valid while the ball lives.
  const Mass& mass(int i) const { return masses_[i]; }
  const Spring& spring(int i) const { return springs_[i]; }
  const SurfaceTriangle& triangle(int i) const { return triangles_[i]; }
  ListView<const Mass> masses() const { return {masses_.data(), massCount}; }
  ListView<const Spring> springs() const { return {springs_.data(), springCount}; }
  ListView<const SurfaceTriangle> triangles() const { return {triangles_.data(), triangleCount}; }
  // The index of a mass of this ball, such as a spring's end.
  int massIndex(const Mass* m) const { return int(m - masses_.data()); }

  // A recording's state block put back (recording/scene_start.cpp): it
  // carries every mass's force beside its motion, so that a ball written at
  // any moment comes back to the bit, where restore() clears the force as a
  // step leaves it. i must be a mass or spring of this ball; the caller
  // refits the box once the block is in.
  void setMassState(int i, const MassMotion& motion, const Vector3& force);
  void setOverStretched(int i, bool flag);

  // Gives a built ball the constants of config as a fresh build would give
  // them (FD, and every spring's KS, KD, MLF and STMM, softened as the build
  // softens them, and every mass's DRAG), without moving a mass. The lattice
  // stays: false, changing nothing, when config's NZ or NXY differ from the
  // ball's.
  bool retune(const SphereConfig& config);

  // The factor by which the build softened KS and KD into every spring's ks
  // and kd (the lattice's masses are equal, so one factor serves them all).
  double springSoftening() const;

  // The ball's motion as it stands (sphere_snapshot.h). Throws nothing: when
  // there is no memory for the copy, the snapshot is not taken().
  SphereSnapshot snapshot() const;

  // Puts back a snapshot of this ball or of one built from the same
  // configuration: pose, masses and spring flags as they stood, every
  // mass's force cleared as a step leaves it, the box refitted. The
  // constants stay the ball's own. False, changing nothing, for a snapshot
  // not taken or of another lattice.
  bool restore(const SphereSnapshot& state);

  // Refits boxCorners around the current position of every mass.
  void updateBoundingBox();

  // One tick: springs act, the steering displacement held in the Transform
  // pushes ring 0 of the outer shell, the held grabs pull their masses (none
  // when null), every mass integrates and the box is refitted, and the
  // Transform returns to the identity. Allocates nothing. Runs the AVX2
  // kernels where the processor has them, and gives the bits of stepPlain
  // either way.
  void step(const SphereGrabs* grabs = nullptr);

  // The same tick in its straightforward form: Spring::applyForce for every
  // spring, the push, the grabs, Mass::integrate for every mass,
  // updateBoundingBox and the reset. What step() runs where there is no
  // AVX2, and its yardstick.
  void stepPlain(const SphereGrabs* grabs = nullptr);

  // Draws the enabled views; defined with the OpenGL code in
  // soft_sphere_draw.cpp (library quivel_sim_gl).
  void draw();

 private:
  friend SphereBuild makeSphere(const SphereConfig&, const Vector3&, std::FILE*);
  // What changes the lists besides the ball's own members: the step on
  // several threads (its forces and integration are the step's), and the
  // tests' door for setting a mass or spring by hand (tests/support).
  friend class ThreadedStep;
  friend class SphereAccess;

  // Sized once by buildLattice and never resized or moved: springs point
  // into masses and triangles into masses' positions.
  OwnedList<Mass> masses_;
  OwnedList<Spring> springs_;
  OwnedList<SurfaceTriangle> triangles_;

  // Takes config's counts, which latticeProblem must have passed, and FD;
  // the lists stay empty until buildLattice.
  SoftSphere(const SphereConfig& config, const Vector3& centre);
  // Called once, by makeSphere: empty when the lattice was built, otherwise
  // the one-line reason it was not (no memory for the lists; the ball is
  // then freed, never used).
  std::string buildLattice(const SphereConfig& config);
  // The step, with the AVX2 kernels for its two heavy phases or without.
  void advance(bool kernels, const SphereGrabs* grabs);
};
