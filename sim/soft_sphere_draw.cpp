// SoftSphere::draw: the lit surface and the four diagnostic line views, in
// world coordinates with OpenGL 1.x immediate mode. The sphere's Transform is
// not applied: it only carries the steering to the next step.
#include <GL/gl.h>

#include <cmath>

#include "sim/soft_sphere.h"

// The results must match the straightforward forms bit for bit: no product
// may be fused into a following sum where those forms round in between.
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif

namespace {

void vertex(const Vector3& p) {
  glVertex3fv(&p.x);
}

// One segment from p to p + s * d, the end formed in double precision.
void arrow(const Vector3& p, const Vector3& d, double s) {
  vertex(p);
  glVertex3f(static_cast<float>(p.x + s * d.x), static_cast<float>(p.y + s * d.y),
             static_cast<float>(p.z + s * d.z));
}

// Springs by kind: outer shell, inner shell, between the shells; an
// over-stretched spring is red whatever its slot.
void drawSprings(const SoftSphere& sphere) {
  glLineWidth(0.1f);
  glEnable(GL_LINE_SMOOTH);  // stays on: nothing else draws lines that mind it
  glBegin(GL_LINES);
  const int innerStart = sphere.shellSpringCount / 2;
  for (int i = 0; i < sphere.springCount; ++i) {
    const Spring& s = sphere.springs[i];
    if (s.overStretched) {
      glColor3f(1.0f, 0.3f, 0.3f);
    } else if (i >= sphere.shellSpringCount) {
      glColor3f(0.5f, 0.3f, 0.5f);
    } else if (i >= innerStart) {
      glColor3f(0.5f, 0.9f, 0.9f);
    } else {
      glColor3f(0.5f, 0.6f, 0.9f);
    }
    vertex(s.massA->position);
    vertex(s.massB->position);
  }
  glEnd();
}

// Each spring's force, ten times enlarged, as it acts on each end.
void drawForces(const SoftSphere& sphere) {
  glLineWidth(0.9f);
  glColor3f(0.9f, 0.2f, 0.3f);
  glBegin(GL_LINES);
  for (int i = 0; i < sphere.springCount; ++i) {
    const Spring& s = sphere.springs[i];
    arrow(s.massA->position, s.force, 10.0);
    arrow(s.massB->position, s.force, -10.0);
  }
  glEnd();
}

// The relative velocity at each end, at scale 1.
void drawVelocities(const SoftSphere& sphere) {
  glLineWidth(0.9f);
  glColor3f(0.2f, 0.8f, 0.3f);
  glBegin(GL_LINES);
  for (int i = 0; i < sphere.springCount; ++i) {
    const Spring& s = sphere.springs[i];
    const Vector3& a = s.massA->position;
    const Vector3& b = s.massB->position;
    const Vector3& r = s.relativeVelocity;
    // Vector3::add and subtract, inline: single float operations.
    vertex(a);
    glVertex3f(a.x + r.x, a.y + r.y, a.z + r.z);
    vertex(b);
    glVertex3f(b.x - r.x, b.y - r.y, b.z - r.z);
  }
  glEnd();
}

// The box takes whatever line width the views before it left.
void drawBox(const SoftSphere& sphere) {
  const Vector3* c = sphere.boxCorners;
  glColor3f(0.2f, 0.3f, 0.2f);
  glBegin(GL_LINES);
  for (int i = 0; i < 4; ++i) {
    vertex(c[i]);
    vertex(c[i + 4]);
  }
  glEnd();
  for (int face = 0; face < 2; ++face) {
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < 4; ++i) {
      vertex(c[4 * face + i]);
    }
    glEnd();
  }
}

// Flat normals from the current mass positions, stored in the triangle and
// sent in the same pass. A degenerate triangle (collinear or coinciding
// vertices) has no direction to offer and gets (0, 0, 0) rather than NaN.
// The arithmetic is Vector3's, inline: the edges and the quotients are single
// float operations (formed in double and stored as floats they round the
// same), the cross product and the length are formed in double.
void drawSurface(SoftSphere& sphere) {
  SurfaceTriangle* const triangles = sphere.triangles;
  const int count = sphere.triangleCount;
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < count; ++i) {
    SurfaceTriangle& t = triangles[i];
    const Vector3& a = *t.vertexA;
    const Vector3& b = *t.vertexB;
    const Vector3& c = *t.vertexC;
    const float e1x = b.x - a.x, e1y = b.y - a.y, e1z = b.z - a.z;
    const float e2x = c.x - a.x, e2y = c.y - a.y, e2z = c.z - a.z;
    const float nx = static_cast<float>(double(e1y) * e2z - double(e1z) * e2y);
    const float ny = static_cast<float>(double(e1z) * e2x - double(e1x) * e2z);
    const float nz = static_cast<float>(double(e1x) * e2y - double(e1y) * e2x);
    const float length =
        static_cast<float>(std::sqrt((double(nx) * nx + double(ny) * ny) + double(nz) * nz));
    t.normal = length > 0.0f ? Vector3(nx / length, ny / length, nz / length) : Vector3();
    glNormal3fv(&t.normal.x);
    glVertex3fv(&a.x);
    glVertex3fv(&b.x);
    glVertex3fv(&c.x);
  }
  glEnd();
}

}  // namespace

void SoftSphere::draw() {
  glPushMatrix();
  glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMaterialfv(GL_FRONT, GL_EMISSION, emission);
  if (showSprings) {
    drawSprings(*this);
  }
  if (showForces) {
    drawForces(*this);
  }
  if (showVelocities) {
    drawVelocities(*this);
  }
  if (showBox) {
    drawBox(*this);
  }
  if (showSurface) {
    drawSurface(*this);
  }
  glPopMatrix();
}
