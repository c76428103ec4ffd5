// SoftSphere::draw: the lit surface and the four diagnostic line views, in
// world coordinates with OpenGL 1.x immediate mode. The sphere's Transform is
// not applied: it only carries the steering to the next step.
#include <GL/gl.h>

#include <cmath>

#include "math/gl_immediate.h"
#include "sim/avx2_lanes.h"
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

// Spring i's colour by kind: outer shell, inner shell, between the shells;
// an over-stretched spring is red whatever its slot.
void springColour(const SoftSphere& sphere, int i) {
  if (sphere.spring(i).overStretched) {
    glColor3f(1.0f, 0.3f, 0.3f);
  } else if (i >= sphere.shellSpringCount) {
    glColor3f(0.5f, 0.3f, 0.5f);
  } else if (i >= sphere.shellSpringCount / 2) {
    glColor3f(0.5f, 0.9f, 0.9f);
  } else {
    glColor3f(0.5f, 0.6f, 0.9f);
  }
}

// Every spring in its colour.
void drawSprings(const SoftSphere& sphere) {
  glLineWidth(0.1f);
  glEnable(GL_LINE_SMOOTH);  // stays on: nothing else draws lines that mind it
  glBegin(GL_LINES);
  for (int i = 0; i < sphere.springCount; ++i) {
    const Spring& s = sphere.spring(i);
    springColour(sphere, i);
    vertex(s.massA->position);
    if (kGlAttributesPerVertex) {
      springColour(sphere, i);
    }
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
    const Spring& s = sphere.spring(i);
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
    const Spring& s = sphere.spring(i);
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

// One triangle's flat normal from the current mass positions. A degenerate
// triangle (collinear or coinciding vertices) has no direction to offer and
// gets (0, 0, 0) rather than NaN. The arithmetic is Vector3's, inline: the
// edges and the quotients are single float operations (formed in double and
// stored as floats they round the same), the cross product and the length
// are formed in double.
inline Vector3 flatNormal(const Vector3& a, const Vector3& b, const Vector3& c) {
  const float e1x = b.x - a.x, e1y = b.y - a.y, e1z = b.z - a.z;
  const float e2x = c.x - a.x, e2y = c.y - a.y, e2z = c.z - a.z;
  const float nx = static_cast<float>(double(e1y) * e2z - double(e1z) * e2y);
  const float ny = static_cast<float>(double(e1z) * e2x - double(e1x) * e2z);
  const float nz = static_cast<float>(double(e1x) * e2y - double(e1y) * e2x);
  const float length =
      static_cast<float>(std::sqrt((double(nx) * nx + double(ny) * ny) + double(nz) * nz));
  return length > 0.0f ? Vector3(nx / length, ny / length, nz / length) : Vector3();
}

#ifdef QUIVEL_HAS_AVX2_LANES
#define QUIVEL_NORMAL_BATCHES 1

// a.y * b.z - a.z * b.y on four lanes, in double.
QUIVEL_AVX2 inline __m256d crossTerm(__m256d ay, __m256d bz, __m256d az, __m256d by) {
  return _mm256_sub_pd(_mm256_mul_pd(ay, bz), _mm256_mul_pd(az, by));
}

// flatNormal for eight triangles at once, the same operations lane by lane.
QUIVEL_AVX2 void flatNormalsOfEight(SurfaceTriangle* t) {
#define QUIVEL_COLUMN(vertex, c)                                                                 \
  _mm256_setr_ps(t[0].vertex->c, t[1].vertex->c, t[2].vertex->c, t[3].vertex->c, t[4].vertex->c, \
                 t[5].vertex->c, t[6].vertex->c, t[7].vertex->c)
  const __m256 ax = QUIVEL_COLUMN(vertexA, x), ay = QUIVEL_COLUMN(vertexA, y),
               az = QUIVEL_COLUMN(vertexA, z);
  const __m256 e1x = _mm256_sub_ps(QUIVEL_COLUMN(vertexB, x), ax);
  const __m256 e1y = _mm256_sub_ps(QUIVEL_COLUMN(vertexB, y), ay);
  const __m256 e1z = _mm256_sub_ps(QUIVEL_COLUMN(vertexB, z), az);
  const __m256 e2x = _mm256_sub_ps(QUIVEL_COLUMN(vertexC, x), ax);
  const __m256 e2y = _mm256_sub_ps(QUIVEL_COLUMN(vertexC, y), ay);
  const __m256 e2z = _mm256_sub_ps(QUIVEL_COLUMN(vertexC, z), az);
#undef QUIVEL_COLUMN
  __m256d n[3][2];  // components, low and high lanes
  const __m256 e1[3] = {e1x, e1y, e1z};
  const __m256 e2[3] = {e2x, e2y, e2z};
  for (int h = 0; h < 2; ++h) {
    __m256d a[3], b[3];
    for (int c = 0; c < 3; ++c) {
      a[c] = h == 0 ? lowHalf(e1[c]) : highHalf(e1[c]);
      b[c] = h == 0 ? lowHalf(e2[c]) : highHalf(e2[c]);
    }
    n[0][h] = crossTerm(a[1], b[2], a[2], b[1]);
    n[1][h] = crossTerm(a[2], b[0], a[0], b[2]);
    n[2][h] = crossTerm(a[0], b[1], a[1], b[0]);
  }
  const __m256 nx = toFloats(n[0][0], n[0][1]);
  const __m256 ny = toFloats(n[1][0], n[1][1]);
  const __m256 nz = toFloats(n[2][0], n[2][1]);
  __m256d squared[2];
  for (int h = 0; h < 2; ++h) {
    const __m256d x = h == 0 ? lowHalf(nx) : highHalf(nx);
    const __m256d y = h == 0 ? lowHalf(ny) : highHalf(ny);
    const __m256d z = h == 0 ? lowHalf(nz) : highHalf(nz);
    squared[h] = _mm256_sqrt_pd(_mm256_add_pd(
        _mm256_add_pd(_mm256_mul_pd(x, x), _mm256_mul_pd(y, y)), _mm256_mul_pd(z, z)));
  }
  const __m256 length = toFloats(squared[0], squared[1]);
  const __m256 zero = _mm256_setzero_ps();
  const __m256 some = _mm256_cmp_ps(length, zero, _CMP_GT_OQ);  // false for 0 and NaN
  alignas(32) float out[3][8];
  _mm256_store_ps(out[0], _mm256_blendv_ps(zero, _mm256_div_ps(nx, length), some));
  _mm256_store_ps(out[1], _mm256_blendv_ps(zero, _mm256_div_ps(ny, length), some));
  _mm256_store_ps(out[2], _mm256_blendv_ps(zero, _mm256_div_ps(nz, length), some));
  for (int j = 0; j < 8; ++j) {
    t[j].normal = Vector3(out[0][j], out[1][j], out[2][j]);
  }
}

#endif

// Flat normals from the current mass positions, stored in the triangle and
// sent in the same pass, eight triangles at a time where the processor
// allows: their normals are formed together, then the eight are sent.
void drawSurface(SurfaceTriangle* triangles, int count) {
#ifdef QUIVEL_NORMAL_BATCHES
  static const bool batches = __builtin_cpu_supports("avx2");
#else
  const bool batches = false;
#endif
  glBegin(GL_TRIANGLES);
  int i = 0;
  while (i < count) {
    int end = i + 1;
#ifdef QUIVEL_NORMAL_BATCHES
    if (batches && i + 8 <= count) {
      flatNormalsOfEight(triangles + i);
      end = i + 8;
    } else
#endif
    {
      SurfaceTriangle& t = triangles[i];
      t.normal = flatNormal(*t.vertexA, *t.vertexB, *t.vertexC);
    }
    for (; i < end; ++i) {
      const SurfaceTriangle& t = triangles[i];
      glNormal3fv(&t.normal.x);
      glVertex3fv(&t.vertexA->x);
      if (kGlAttributesPerVertex) {
        glNormal3fv(&t.normal.x);
      }
      glVertex3fv(&t.vertexB->x);
      if (kGlAttributesPerVertex) {
        glNormal3fv(&t.normal.x);
      }
      glVertex3fv(&t.vertexC->x);
    }
  }
  glEnd();
  (void)batches;
}

}  // namespace

void SoftSphere::draw() {
  glPushMatrix();
  glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMaterialfv(GL_FRONT, GL_EMISSION, emission);
  if (views.springs) {
    drawSprings(*this);
  }
  if (views.forces) {
    drawForces(*this);
  }
  if (views.velocities) {
    drawVelocities(*this);
  }
  if (views.box) {
    drawBox(*this);
  }
  if (views.surface) {
    drawSurface(triangles_.data(), triangleCount);
  }
  glPopMatrix();
}
