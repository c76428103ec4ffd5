// SphereAccess: the tests' door into a ball's lists, for a test that sets a
// mass, spring or triangle by hand (a NaN in one position, a spring marked
// over-stretched, a heavier mass) to see what a reader or the step makes of
// it. The programs change a ball only through its own members: the build,
// the step, retune, restore and a recording's state block.
#pragma once

#include "sim/soft_sphere.h"

class SphereAccess {
 public:
  explicit SphereAccess(SoftSphere& sphere) : sphere_(sphere) {}

  Mass& mass(int i) const { return sphere_.masses_[i]; }
  Spring& spring(int i) const { return sphere_.springs_[i]; }
  SurfaceTriangle& triangle(int i) const { return sphere_.triangles_[i]; }

 private:
  SoftSphere& sphere_;
};
