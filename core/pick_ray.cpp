#include "core/pick_ray.h"

#include <cmath>

namespace {

// The picking is geometry in double: the floats it starts from (the pose,
// the masses) are exact in double, and only the answers are stored back.
struct D3 {
  double x, y, z;
};

D3 d3(const Vector3& v) {
  return {v.x, v.y, v.z};
}
D3 sub(const D3& a, const D3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
D3 cross(const D3& a, const D3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const D3& a, const D3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
D3 scaled(const D3& a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
D3 unit(const D3& a) {
  const double length = std::sqrt(dot(a, a));
  return length > 0.0 ? scaled(a, 1.0 / length) : a;
}
Vector3 v3(const D3& a) {
  return Vector3(float(a.x), float(a.y), float(a.z));
}

// Moeller and Trumbore's test, both faces: the distance along the unit
// direction to the triangle (a, b, c), or a negative value for a miss.
double meetTriangle(const D3& origin, const D3& direction, const D3& a, const D3& b, const D3& c) {
  const D3 e1 = sub(b, a);
  const D3 e2 = sub(c, a);
  const D3 p = cross(direction, e2);
  const double det = dot(e1, p);
  if (std::fabs(det) < 1e-12) {
    return -1.0;  // the ray runs in the triangle's plane, or the triangle is a line
  }
  const double inverse = 1.0 / det;
  const D3 s = sub(origin, a);
  const double u = dot(s, p) * inverse;
  if (u < 0.0 || u > 1.0) {
    return -1.0;
  }
  const D3 q = cross(s, e1);
  const double v = dot(direction, q) * inverse;
  if (v < 0.0 || u + v > 1.0) {
    return -1.0;
  }
  return dot(e2, q) * inverse;
}

// The index of the mass whose position `vertex` is; -1 if none is.
int massOfVertex(const SoftSphere& sphere, const Vector3* vertex) {
  for (int i = 0; i < sphere.massCount; ++i) {
    if (&sphere.mass(i).position == vertex) {
      return i;
    }
  }
  return -1;
}

}  // namespace

PickRay rayThroughPicture(const Camera& camera, const PictureShape& shape, double x, double y) {
  const int height = shape.height == 0 ? 1 : shape.height;
  const double aspect = double(shape.width) / double(height);
  const double halfHeight = std::tan(double(shape.fieldOfView) * 3.14159265358979323846 / 360.0);
  // gluLookAt's frame: side = forward x up, then the true up = side x forward.
  const D3 forward = unit(d3(camera.forward()));
  const D3 side = unit(cross(forward, d3(camera.up())));
  const D3 up = cross(side, forward);
  const double across = (2.0 * x / double(shape.width) - 1.0) * halfHeight * aspect;
  const double upward = (1.0 - 2.0 * y / double(height)) * halfHeight;
  const D3 direction = {forward.x + side.x * across + up.x * upward,
                        forward.y + side.y * across + up.y * upward,
                        forward.z + side.z * across + up.z * upward};
  return {camera.position(), v3(unit(direction))};
}

PickHit pickOuterMass(const SoftSphere& sphere, const PickRay& ray) {
  PickHit hit;
  const D3 origin = d3(ray.origin);
  const D3 direction = d3(ray.direction);
  const SurfaceTriangle* nearest = nullptr;
  double nearestDistance = 0.0;
  for (int t = 0; t < sphere.triangleCount; ++t) {
    const SurfaceTriangle& triangle = sphere.triangle(t);
    const double distance = meetTriangle(origin, direction, d3(*triangle.vertexA),
                                         d3(*triangle.vertexB), d3(*triangle.vertexC));
    if (distance > 0.0 && (nearest == nullptr || distance < nearestDistance)) {
      nearest = &triangle;
      nearestDistance = distance;
    }
  }
  if (nearest == nullptr) {
    return hit;
  }
  const D3 point = {origin.x + direction.x * nearestDistance,
                    origin.y + direction.y * nearestDistance,
                    origin.z + direction.z * nearestDistance};
  const Vector3* corners[3] = {nearest->vertexA, nearest->vertexB, nearest->vertexC};
  const Vector3* closest = corners[0];
  double closestSquare = 0.0;
  for (int c = 0; c < 3; ++c) {
    const D3 offset = sub(d3(*corners[c]), point);
    const double square = dot(offset, offset);
    if (c == 0 || square < closestSquare) {
      closest = corners[c];
      closestSquare = square;
    }
  }
  hit.mass = massOfVertex(sphere, closest);
  hit.point = v3(point);
  hit.distance = nearestDistance;
  return hit;
}

bool meetPlane(const PickRay& ray, const Vector3& point, const Vector3& normal, Vector3& hit) {
  const D3 n = d3(normal);
  const D3 direction = d3(ray.direction);
  const double facing = dot(direction, n);
  if (std::fabs(facing) < 1e-12) {
    return false;
  }
  const D3 origin = d3(ray.origin);
  const double distance = dot(sub(d3(point), origin), n) / facing;
  if (distance < 0.0) {
    return false;
  }
  hit = v3({origin.x + direction.x * distance, origin.y + direction.y * distance,
            origin.z + direction.z * distance});
  return true;
}
