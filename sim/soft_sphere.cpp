// The soft sphere's step. Read stepPlain's phases first: they are the step.
// Where the processor has AVX2, step() runs the two heavy phases with the
// kernels of soft_sphere_avx2.cpp instead, which give the same bits.
#include "sim/soft_sphere.h"

#include <cstdio>
#include <new>
#include <utility>

#include "sim/soft_sphere_avx2.h"
#include "sim/sphere_build.h"
#include "sim/sphere_grab.h"
#include "sim/sphere_push.h"

SphereBuild makeSphere(const SphereConfig& config, const Vector3& centre, std::FILE* log) {
  SphereBuild build;
  // Counts, checked in 64 bits before anything is allocated.
  build.problem = latticeProblem(config.nz, config.nxy);
  if (!build.problem.empty()) {
    if (log != nullptr) {
      std::fputs("Sphere init...failed\n", log);
    }
    return build;
  }
  std::unique_ptr<SoftSphere> ball(new (std::nothrow) SoftSphere(config, centre));
  if (!ball) {
    build.problem = "no memory for the sphere";
    return build;
  }
  if (log != nullptr) {
    std::fputs("Sphere init...", log);
  }
  build.problem = ball->buildLattice(config);
  if (build.problem.empty()) {
    build.ball = std::move(ball);
  }
  if (log != nullptr) {
    std::fputs(build.built() ? "finished\n" : "failed\n", log);
  }
  return build;
}

void SoftSphere::stepPlain(const SphereGrabs* grabs) {
  advance(false, grabs);
}

void SoftSphere::step(const SphereGrabs* grabs) {
  advance(stepKernelsAvailable(), grabs);
}

void SoftSphere::advance(bool kernels, const SphereGrabs* grabs) {
  // Springs act on their ends, in slot order. An over-stretched spring
  // changes its ends' velocities at once, and the springs after it see that;
  // it also draws rand() exactly when and as often as its mode asks.
  if (kernels) {
    applySpringsInBatches(springs_.data(), springCount);
  } else {
    for (int i = 0; i < springCount; ++i) {
      springs_[i].applyForce();
    }
  }

  // The steering held in the pose pushes the first ring.
  pushFirstRing(masses_.data(), massCount, nxy, nz, forceDamp, position());

  // The grabs pull their masses towards their targets, after every spring
  // and the push, so that x and v are what the springs read this tick.
  if (grabs != nullptr) {
    pullGrabbedMasses(masses_.data(), massCount, *grabs);
  }

  // Every mass integrates, and the box is refitted around where they now
  // stand. No mass's integrate reads another mass.
  if (kernels) {
    integrateAndFitVectors(masses_.data(), massCount, boxCorners);
  } else {
    for (int i = 0; i < massCount; ++i) {
      masses_[i].integrate();
    }
    updateBoundingBox();
  }

  // Forget the steering: the next one starts from the identity, whose forward
  // is (0, 0, +1).
  setIdentity();
}
