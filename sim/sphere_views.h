// SphereViews: which of the ball's five views are drawn (keys 1 to 5). A
// value of its own, so that a ball that replaces another takes the old
// one's views in one assignment, and the studio's panel reads them as one.
#pragma once

struct SphereViews {
  bool springs = false;
  bool forces = false;
  bool velocities = false;
  bool surface = true;  // the surface, or the box in its place (key 4)
  bool box = false;

  bool operator==(const SphereViews& o) const {
    return springs == o.springs && forces == o.forces && velocities == o.velocities &&
           surface == o.surface && box == o.box;
  }
};
