#include "tests/support/reference_step.h"

#include "sim/sphere_push.h"

void stepReference(SoftSphere& sphere) {
  // Springs act on their ends: every spring force of the tick is in, and
  // every over-stretch velocity cut made, before any mass moves.
  for (int i = 0; i < sphere.springCount; ++i) {
    sphere.springs[i].applyForce();
  }

  // Push the first ring with the steering displacement P, then integrate.
  // Integer divisions truncate toward zero; products and quotients are
  // formed in double and each force component is stored as a float.
  const Vector3 push = sphere.position();
  const int n = sphere.nxy;
  const int z = sphere.nz;
  const int termALow = (z / 40) * n;
  const int termAHigh = (z / 36) * n;
  const double termAUnit = 1.0 / (double(n) * sphere.forceDamp * kPushStep);
  const double termBDivisor = double(sphere.forceDamp) * kPushStep;
  for (int i = 0; i < sphere.massCount; ++i) {
    Mass& m = sphere.masses[i];
    if (termALow < i && i < termAHigh) {
      const int w = (n - i) / n;
      const double f = termAUnit * w;
      m.force.x = float(m.force.x + double(push.x) * m.mass * f);
      m.force.y = float(m.force.y + double(push.y) * m.mass * f);
      m.force.z = float(m.force.z + double(push.z) * m.mass * f);
    }
    if (i < termALow || i < n) {
      m.force.x = float(m.force.x + double(push.x) * m.mass / termBDivisor);
      m.force.y = float(m.force.y + double(push.y) * m.mass / termBDivisor);
      m.force.z = float(m.force.z + double(push.z) * m.mass / termBDivisor);
    }
    m.integrate();
  }

  // Forget the steering.
  sphere.setIdentity();

  // Refit the box: min and max start at mass 0 and take each coordinate of
  // every further mass in index order.
  if (sphere.massCount == 0) {
    return;
  }
  Vector3 lo = sphere.masses[0].position;
  Vector3 hi = lo;
  for (int i = 1; i < sphere.massCount; ++i) {
    const Vector3& q = sphere.masses[i].position;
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
  Vector3* c = sphere.boxCorners;
  c[0] = Vector3(lo.x, lo.y, lo.z);
  c[1] = Vector3(lo.x, lo.y, hi.z);
  c[2] = Vector3(lo.x, hi.y, hi.z);
  c[3] = Vector3(lo.x, hi.y, lo.z);
  c[4] = Vector3(hi.x, lo.y, lo.z);
  c[5] = Vector3(hi.x, lo.y, hi.z);
  c[6] = Vector3(hi.x, hi.y, hi.z);
  c[7] = Vector3(hi.x, hi.y, lo.z);
}
