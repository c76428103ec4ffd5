// SoftSphere::draw: the lit surface and the four diagnostic line views, in
// world coordinates with OpenGL 1.x immediate mode. The sphere's Transform is
// not applied: it only carries the steering to the next step.
#include <GL/gl.h>

#include "sim/soft_sphere.h"

namespace {

void vertex(const Vector3& p) {
  glVertex3f(p.x, p.y, p.z);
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
    vertex(a);
    vertex(Vector3::add(a, s.relativeVelocity));
    vertex(b);
    vertex(Vector3::subtract(b, s.relativeVelocity));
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
void drawSurface(SoftSphere& sphere) {
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < sphere.triangleCount; ++i) {
    SurfaceTriangle& t = sphere.triangles[i];
    const Vector3 e1 = Vector3::subtract(*t.vertexB, *t.vertexA);
    const Vector3 e2 = Vector3::subtract(*t.vertexC, *t.vertexA);
    const Vector3 n = Vector3::cross(e1, e2);
    const float length = static_cast<float>(n.length());
    t.normal = length > 0.0f ? Vector3::divide(n, length) : Vector3();
    glNormal3f(t.normal.x, t.normal.y, t.normal.z);
    vertex(*t.vertexA);
    vertex(*t.vertexB);
    vertex(*t.vertexC);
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
