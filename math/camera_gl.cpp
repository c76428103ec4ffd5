#include <GL/glu.h>

#include "math/camera.h"

void Camera::applyView() const {
  const Vector3 p = position();
  const Vector3 f = forward();
  const Vector3 u = up();
  // Each centre coordinate is a float sum formed in double precision.
  gluLookAt(p.x, p.y, p.z, double(p.x) + double(f.x), double(p.y) + double(f.y),
            double(p.z) + double(f.z), u.x, u.y, u.z);
}
