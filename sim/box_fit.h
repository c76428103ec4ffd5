// The sphere's bounding box: the axis-aligned box around every mass's
// position, as SoftSphere::boxCorners holds it. Used by the lattice's refit
// and by the step's kernel, which fits the box while the masses integrate.
#pragma once

#include "math/vector3.h"

// One mass's part in the box fit, axis by axis: min takes a coordinate it is
// greater than, max one it is less than (so a NaN coordinate moves neither).
inline void widenBox(Vector3& lo, Vector3& hi, const Vector3& q) {
  if (lo.x > q.x)
    lo.x = q.x;
  if (hi.x < q.x)
    hi.x = q.x;
  if (lo.y > q.y)
    lo.y = q.y;
  if (hi.y < q.y)
    hi.y = q.y;
  if (lo.z > q.z)
    lo.z = q.z;
  if (hi.z < q.z)
    hi.z = q.z;
}

// Corners 0-3 go around the face x = min, 4-7 around x = max in the same
// order, so corner c + 4 lies opposite corner c.
inline void setBoxCorners(Vector3* c, const Vector3& lo, const Vector3& hi) {
  c[0] = Vector3(lo.x, lo.y, lo.z);
  c[1] = Vector3(lo.x, lo.y, hi.z);
  c[2] = Vector3(lo.x, hi.y, hi.z);
  c[3] = Vector3(lo.x, hi.y, lo.z);
  c[4] = Vector3(hi.x, lo.y, lo.z);
  c[5] = Vector3(hi.x, lo.y, hi.z);
  c[6] = Vector3(hi.x, hi.y, hi.z);
  c[7] = Vector3(hi.x, hi.y, lo.z);
}
