// SphereBuild: what building a ball gives: the ball, or the one line that
// says why there is none. makeSphere is the one way a ball is made, so a
// caller checks one thing, and nothing it does throws.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "sim/soft_sphere.h"

struct SphereBuild {
  std::unique_ptr<SoftSphere> ball;  // null exactly when problem is set
  std::string problem;               // the reason in one line, as the programs print it

  bool built() const { return ball != nullptr; }
};

// A ball built from config around centre, or the reason it cannot be: the
// counts' (latticeProblem), the lists' memory ("not enough memory for a
// sphere of ..."), or "no memory for the sphere". No reference to config is
// kept. Writes "Sphere init..." and then "finished\n" (or "failed\n") to
// `log`, which quivel's start-up passes as stderr; a null log (a tool, a
// reset, a test) hears nothing.
SphereBuild makeSphere(const SphereConfig& config, const Vector3& centre = kSceneCentre,
                       std::FILE* log = nullptr);
