#include "sim/soft_sphere.h"

// The results must match the straightforward forms bit for bit: no product
// may be fused into a following sum where those forms round in between.
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <type_traits>

#include "sim/avx2_lanes.h"
#include "sim/sphere_push.h"

namespace {

constexpr double kOuterRadius = 10.0;
constexpr double kInnerRadius = 6.666666666666667;  // 10 / 1.5
constexpr double kTotalMass = 100.0;                // whatever the resolution

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// The lists are raw storage with objects placed in it, so that a lattice too
// large for memory is refused instead of throwing. The element types need no
// destructor run.
static_assert(std::is_trivially_destructible<Mass>::value, "Mass storage is released raw");
static_assert(std::is_trivially_destructible<Spring>::value, "Spring storage is released raw");
static_assert(std::is_trivially_destructible<SurfaceTriangle>::value,
              "SurfaceTriangle storage is released raw");

template <typename T>
T* allocateList(int count) {
  return static_cast<T*>(::operator new(sizeof(T) * std::size_t(count), std::nothrow));
}

struct LatticeCounts {
  std::int64_t massCount;
  std::int64_t shellSpringCount;
  std::int64_t springCount;
  std::int64_t triangleCount;
};

// In 64 bits: with nz and nxy in int range, 2 * nxy * nz cannot overflow.
std::int64_t countMasses(int nz, int nxy) {
  return 2 * std::int64_t(nxy) * nz;
}

// Only for a massCount that fits 32 bits: every other count is then at most
// 3 * massCount and fits 64 bits.
LatticeCounts countLattice(int nz, int nxy) {
  LatticeCounts c;
  c.massCount = countMasses(nz, nxy);
  c.shellSpringCount = 2 * std::int64_t(nxy) * (3 * std::int64_t(nz) - 2);
  c.springCount = c.massCount + c.shellSpringCount;
  c.triangleCount = 2 * std::int64_t(nxy) * (std::int64_t(nz) - 1);
  return c;
}

std::string tooLarge(int nz, int nxy, const char* what, std::int64_t value) {
  char line[200];
  std::snprintf(line, sizeof line,
                "a sphere of NZ = %d rings of NXY = %d points is too large: %s would be %lld, "
                "more than %lld",
                nz, nxy, what, static_cast<long long>(value), static_cast<long long>(kInt32Max));
  return line;
}

// Corners 0-3 go around the face x = min, 4-7 around x = max in the same
// order, so corner c + 4 lies opposite corner c.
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

void setBoxCorners(Vector3* c, const Vector3& lo, const Vector3& hi) {
  c[0] = Vector3(lo.x, lo.y, lo.z);
  c[1] = Vector3(lo.x, lo.y, hi.z);
  c[2] = Vector3(lo.x, hi.y, hi.z);
  c[3] = Vector3(lo.x, hi.y, lo.z);
  c[4] = Vector3(hi.x, lo.y, lo.z);
  c[5] = Vector3(hi.x, lo.y, hi.z);
  c[6] = Vector3(hi.x, hi.y, hi.z);
  c[7] = Vector3(hi.x, hi.y, lo.z);
}

void setColour(float* rgba, float r, float g, float b, float a) {
  rgba[0] = r;
  rgba[1] = g;
  rgba[2] = b;
  rgba[3] = a;
}

}  // namespace

std::string latticeProblem(int nz, int nxy) {
  char line[200];
  if (nz < 1) {
    std::snprintf(line, sizeof line, "NZ is %d, but a sphere needs at least 1 ring per shell", nz);
    return line;
  }
  if (nxy < 1) {
    std::snprintf(line, sizeof line, "NXY is %d, but a sphere needs at least 1 point per ring",
                  nxy);
    return line;
  }
  const std::int64_t massCount = countMasses(nz, nxy);
  if (massCount > kInt32Max) {
    return tooLarge(nz, nxy, "the mass count", massCount);
  }
  const LatticeCounts c = countLattice(nz, nxy);
  if (c.shellSpringCount > kInt32Max) {
    return tooLarge(nz, nxy, "the shell spring count", c.shellSpringCount);
  }
  if (c.springCount > kInt32Max) {
    return tooLarge(nz, nxy, "the spring count", c.springCount);
  }
  // triangleCount < massCount, so it fits whenever massCount does; the byte
  // sizes are the tighter limit.
  const std::int64_t massBytes = c.massCount * std::int64_t(sizeof(Mass));
  if (massBytes > kInt32Max) {
    return tooLarge(nz, nxy, "the mass list in bytes", massBytes);
  }
  const std::int64_t springBytes = c.springCount * std::int64_t(sizeof(Spring));
  if (springBytes > kInt32Max) {
    return tooLarge(nz, nxy, "the spring list in bytes", springBytes);
  }
  const std::int64_t triangleBytes = c.triangleCount * std::int64_t(sizeof(SurfaceTriangle));
  if (triangleBytes > kInt32Max) {
    return tooLarge(nz, nxy, "the triangle list in bytes", triangleBytes);
  }
  return std::string();
}

SoftSphere::SoftSphere(const SphereConfig& config, const Vector3& centre_) {
  std::fprintf(stderr, "Sphere init...");
  centre = centre_;
  nxy = config.nxy;
  nz = config.nz;
  forceDamp = config.forceDamp;
  buildLattice(config);
  std::fprintf(stderr, buildError == nullptr ? "finished\n" : "failed\n");
}

std::unique_ptr<SoftSphere> makeSphere(const SphereConfig& config, const Vector3& centre) {
  return std::unique_ptr<SoftSphere>(new (std::nothrow) SoftSphere(config, centre));
}

SoftSphere::~SoftSphere() {
  releaseLists();
}

void SoftSphere::releaseLists() {
  ::operator delete(triangles);
  ::operator delete(springs);
  ::operator delete(masses);
  triangles = nullptr;
  springs = nullptr;
  masses = nullptr;
}

void SoftSphere::fail(const std::string& reason) {
  releaseLists();
  nz = nxy = 0;
  triangleCount = shellSpringCount = massCount = springCount = 0;
  for (Vector3& corner : boxCorners) {
    corner = centre;
  }
  buildErrorText = reason;
  buildError = buildErrorText.c_str();
}

void SoftSphere::buildLattice(const SphereConfig& config) {
  setColour(ambient, 0.05f, 0.05f, 0.02f, 1.0f);
  setColour(diffuse, 1.0f, 0.6f, 0.3f, 1.0f);
  setColour(specular, 0.1f, 0.1f, 0.1f, 1.0f);
  setColour(emission, 0.0f, 0.0f, 0.0f, 1.0f);

  // Counts, checked in 64 bits before anything is allocated.
  const std::string problem = latticeProblem(nz, nxy);
  if (!problem.empty()) {
    fail(problem);
    return;
  }
  const LatticeCounts counts = countLattice(nz, nxy);
  shellSpringCount = int(counts.shellSpringCount);
  massCount = int(counts.massCount);
  springCount = int(counts.springCount);
  triangleCount = int(counts.triangleCount);

  // Create the masses and springs, without throwing.
  masses = allocateList<Mass>(massCount);
  springs = allocateList<Spring>(springCount);
  triangles = allocateList<SurfaceTriangle>(triangleCount);
  if (masses == nullptr || springs == nullptr || (triangleCount > 0 && triangles == nullptr)) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "not enough memory for a sphere of %d masses, %d springs and %d triangles",
                  massCount, springCount, triangleCount);
    fail(line);
    return;
  }
  for (int i = 0; i < massCount; ++i) {
    new (&masses[i]) Mass(config.drag);
  }
  for (int i = 0; i < springCount; ++i) {
    new (&springs[i])
        Spring(config.ks, config.kd, config.maxLengthFactor, config.stretchedToMaxMode);
  }

  // Place the masses on the two shells.
  const int n = nxy;
  const int z = nz;
  const int shellSize = z * n;
  const float weight = float(kTotalMass / massCount);
  for (int i = 0; i < massCount; ++i) {
    masses[i].nextPosition = placedPoint(i / shellSize, i % shellSize / n, i % n);
    masses[i].mass = weight;
  }

  // Join the springs, slot by slot; point p + 1 wraps to point 0.
  auto mass = [&](int s, int r, int p) { return &masses[s * shellSize + r * n + p % n]; };
  auto join = [&](int slot, Mass* a, Mass* b) {
    springs[slot].massA = a;
    springs[slot].massB = b;
  };
  const int half = shellSpringCount / 2;
  for (int s = 0; s < 2; ++s) {
    const int b = s * half;
    for (int r = 0; r < z; ++r) {
      for (int p = 0; p < n; ++p) {
        join(b + r * n + p, mass(s, r, p), mass(s, r, p + 1));  // ring
        if (r < z - 1) {
          join(b + z * n + r * n + p, mass(s, r, p), mass(s, r + 1, p));                // meridian
          join(b + (2 * z - 1) * n + r * n + p, mass(s, r, p), mass(s, r + 1, p + 1));  // diagonal
        }
      }
    }
  }
  for (int r = 0; r < z; ++r) {
    for (int p = 0; p < n; ++p) {
      join(shellSpringCount + r * n + p, mass(0, r, p), mass(1, r, p));              // radial
      join(shellSpringCount + z * n + r * n + p, mass(0, r, p + 1), mass(1, r, p));  // cross
    }
  }

  // With zero force and velocity, integrate copies each placed point into position.
  for (int i = 0; i < massCount; ++i) {
    masses[i].integrate();
  }
  // Every spring starts relaxed at its placed length.
  for (int i = 0; i < springCount; ++i) {
    springs[i].initRestLength();
  }

  showSurface = true;
  showSprings = showForces = showVelocities = showBox = false;
  updateBoundingBox();

  // The outer shell's surface, one quad per ring gap and point, split along
  // the diagonal spring from (0, r, p) to (0, r + 1, p + 1).
  for (int k = 0; k < n * (z - 1); ++k) {
    const int r = k / n;
    const int p = k % n;
    const int q = (p + 1) % n;
    SurfaceTriangle* t = new (&triangles[2 * k]) SurfaceTriangle();
    t->vertexA = &mass(0, r, q)->position;
    t->vertexB = &mass(0, r, p)->position;
    t->vertexC = &mass(0, r + 1, q)->position;
    t = new (&triangles[2 * k + 1]) SurfaceTriangle();
    t->vertexA = &mass(0, r, p)->position;
    t->vertexB = &mass(0, r + 1, p)->position;
    t->vertexC = &mass(0, r + 1, q)->position;
  }
}

Vector3 SoftSphere::placedPoint(int s, int r, int p) const {
  const double theta = double(r + 1) / double(nz + 1) * 180.0 * kDegreesToRadians;
  const double phi = double(p) / double(nxy) * 360.0 * kDegreesToRadians;
  const double radius = s == 0 ? kOuterRadius : kInnerRadius;
  const double ux = std::sin(theta) * std::cos(phi);
  const double uy = std::sin(theta) * std::sin(phi);
  const double uz = std::cos(theta);
  return Vector3(float(centre.x + radius * ux), float(centre.y + radius * uy),
                 float(centre.z + radius * uz));
}

bool SoftSphere::retune(const SphereConfig& config) {
  if (massCount == 0 || config.nz != nz || config.nxy != nxy) {
    return false;
  }
  forceDamp = config.forceDamp;
  for (int i = 0; i < massCount; ++i) {
    masses[i].drag = config.drag;
  }
  // The length each spring had when it was built, from where the build
  // placed its ends: the rest length alone is rounded to a float.
  const int shellSize = nz * nxy;
  auto placed = [&](const Mass* m) {
    const int i = int(m - masses);
    return placedPoint(i / shellSize, i % shellSize / nxy, i % nxy);
  };
  for (int i = 0; i < springCount; ++i) {
    Spring& spring = springs[i];
    const double placedLength =
        Vector3::subtract(placed(spring.massB), placed(spring.massA)).length();
    spring.retune(config.ks, config.kd, config.maxLengthFactor, config.stretchedToMaxMode,
                  placedLength);
  }
  return true;
}

double SoftSphere::springSoftening() const {
  return springCount > 0 ? ::springSoftening(*springs[0].massA, *springs[0].massB) : 1.0;
}

void SoftSphere::updateBoundingBox() {
  if (massCount == 0) {
    return;  // an unbuilt sphere keeps its box at the centre
  }
  Vector3 lo = masses[0].position;
  Vector3 hi = lo;
  for (int i = 1; i < massCount; ++i) {
    const Vector3& q = masses[i].position;
    widenBox(lo, hi, q);
  }
  setBoxCorners(boxCorners, lo, hi);
}

namespace {

// The float operations below stand for the double-precision forms of the
// spring and the mass exactly: a sum, difference, product or quotient of two
// floats formed in double and stored as a float rounds to the same float as
// the operation done in float, because a double carries more than twice a
// float's 24 bits. Expressions of several terms (the length, the extension,
// the magnitude) stay in double, in the same order of evaluation.

// One spring's applyForce, inline. Returns false, touching nothing, when the
// spring turns out over-stretched: the caller then runs the spring's own
// applyForce, with its velocity exchange and cut, in its place.
inline bool applyForceUnstretched(Spring& spring) {
  Mass& a = *spring.massA;
  Mass& b = *spring.massB;
  const float dx = b.position.x - a.position.x;
  const float dy = b.position.y - a.position.y;
  const float dz = b.position.z - a.position.z;
  const double length = std::sqrt((double(dx) * dx + double(dy) * dy) + double(dz) * dz);
  const float lengthF = float(length);
  if (lengthF > spring.maxLength) {
    return false;
  }
  const float extension = float(length - spring.restLength);
  float ux = 0.0f, uy = 0.0f, uz = 0.0f;  // unit vector from a towards b
  if (lengthF != 0.0f) {
    ux = dx / lengthF;
    uy = dy / lengthF;
    uz = dz / lengthF;
  }
  const float rx = b.velocity.x - a.velocity.x;
  const float ry = b.velocity.y - a.velocity.y;
  const float rz = b.velocity.z - a.velocity.z;
  const double along = (double(uz) * rz + double(uy) * ry) + double(ux) * rx;
  const float magnitude = float(double(extension) * spring.ks + along * spring.kd);
  const float fx = magnitude * ux;
  const float fy = magnitude * uy;
  const float fz = magnitude * uz;
  spring.overStretched = false;
  spring.relativeVelocity = Vector3(rx, ry, rz);
  spring.force = Vector3(fx, fy, fz);
  a.force = Vector3(a.force.x + fx, a.force.y + fy, a.force.z + fz);
  b.force = Vector3(b.force.x - fx, b.force.y - fy, b.force.z - fz);
  return true;
}

// Springs first..last - 1, in slot order, one at a time.
void applySpringsInOrder(Spring* springs, int first, int last) {
  for (int i = first; i < last; ++i) {
    if (!applyForceUnstretched(springs[i])) {
      springs[i].applyForce();
    }
  }
}

// Mass::integrate for masses [0, count), with the box fitted around the
// positions as they become final.
void integrateAndFit(Mass* masses, int count, Vector3* boxCorners) {
  Vector3 lo = masses[0].nextPosition;
  Vector3 hi = lo;
  for (int i = 0; i < count; ++i) {
    Mass& m = masses[i];
    const Vector3 p = m.nextPosition;
    const float vx = m.velocity.x + m.force.x / m.mass;
    const float vy = m.velocity.y + m.force.y / m.mass;
    const float vz = m.velocity.z + m.force.z / m.mass;
    m.position = p;
    m.nextPosition = Vector3(p.x + vx, p.y + vy, p.z + vz);
    m.force = Vector3();
    m.velocity = Vector3(vx * m.drag, vy * m.drag, vz * m.drag);
    widenBox(lo, hi, p);
  }
  setBoxCorners(boxCorners, lo, hi);
}

// QUIVEL_PORTABLE_STEP leaves the vector code out, so that the portable path
// can be tested on a processor that has AVX2.
#if defined(QUIVEL_HAS_AVX2_LANES) && !defined(QUIVEL_PORTABLE_STEP)
#define QUIVEL_SPRING_BATCHES 1

// Eight springs at a time with AVX2: what a spring reads of its masses
// (position and velocity) does not change while the springs act unless one
// is over-stretched, so eight of them can be formed together and their
// forces then added to the masses one spring after the other, in slot order,
// which gives the same sums. The layouts the loads rely on:
static_assert(offsetof(Mass, mass) == 0 && offsetof(Mass, force) == 4 &&
                  offsetof(Mass, position) == 16 && offsetof(Mass, velocity) == 28 &&
                  offsetof(Mass, nextPosition) == 40 && offsetof(Mass, drag) == 52,
              "a mass is its mass, force, position, velocity, next position and drag in a row");
static_assert(offsetof(Spring, force) == 0 && offsetof(Spring, relativeVelocity) == 12,
              "a spring's force and relative velocity are its first six floats");
static_assert(offsetof(Spring, maxLength) == offsetof(Spring, restLength) + 4 &&
                  offsetof(Spring, ks) == offsetof(Spring, restLength) + 8 &&
                  offsetof(Spring, kd) == offsetof(Spring, restLength) + 12,
              "restLength, maxLength, ks and kd are four consecutive floats");

// Rows r[j] in, columns out: r[c] lane j = old r[j] lane c.
QUIVEL_AVX2 inline void transpose8(__m256 r[8]) {
  const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]);
  const __m256 t1 = _mm256_unpackhi_ps(r[0], r[1]);
  const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]);
  const __m256 t3 = _mm256_unpackhi_ps(r[2], r[3]);
  const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]);
  const __m256 t5 = _mm256_unpackhi_ps(r[4], r[5]);
  const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]);
  const __m256 t7 = _mm256_unpackhi_ps(r[6], r[7]);
  const __m256 s0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
  r[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
  r[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
  r[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
  r[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
  r[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
  r[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
  r[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
  r[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

// Springs [first, last) in slot order, eight at a time where none of the
// eight is over-stretched. A batch with an over-stretched spring keeps the
// forces of the springs before it and runs the rest in order, so the
// velocity cut reaches every spring after it; later batches read the
// velocities afresh.
QUIVEL_AVX2 void applySpringsInBatches(Spring* springs, int first, int last) {
  const __m256 zero = _mm256_setzero_ps();
  // x + (-0) and x - (+0) are x, bit for bit, for every x.
  const __m128 minusZeroLane0 = _mm_castsi128_ps(_mm_set_epi32(0, 0, 0, int(0x80000000)));
  int i = first;
  for (; i + 8 <= last; i += 8) {
    Spring* s = springs + i;
    // A large lattice streams its springs from memory: ask for the springs
    // eight batches ahead now, so they have arrived when their turn comes.
    if (i + 72 <= last) {
      for (int line = 0; line < 8 * int(sizeof(Spring)); line += 64) {
        _mm_prefetch(reinterpret_cast<const char*>(s + 64) + line, _MM_HINT_T0);
      }
    }
    // Per spring, massB's position and velocity less massA's: the delta and
    // the relative velocity in one subtraction, then one column per component.
    __m256 rows[8], d[8];
    __m128 q[8];
    for (int j = 0; j < 8; ++j) {
      rows[j] = _mm256_sub_ps(_mm256_loadu_ps(&s[j].massB->position.x),   // position, velocity,
                              _mm256_loadu_ps(&s[j].massA->position.x));  // 2 spare
      d[j] = rows[j];
      q[j] = _mm_loadu_ps(&s[j].restLength);  // restLength, maxLength, ks, kd
    }
    transpose8(d);
    __m256 p[4];
    for (int j = 0; j < 4; ++j) {
      p[j] = _mm256_insertf128_ps(_mm256_castps128_ps256(q[j]), q[j + 4], 1);
    }
    // Lanes 0-3 hold springs 0-3 and lanes 4-7 springs 4-7 once the 4 x 4
    // blocks are transposed.
    const __m256 u0 = _mm256_unpacklo_ps(p[0], p[1]);
    const __m256 u1 = _mm256_unpacklo_ps(p[2], p[3]);
    const __m256 u2 = _mm256_unpackhi_ps(p[0], p[1]);
    const __m256 u3 = _mm256_unpackhi_ps(p[2], p[3]);
    const __m256 restLength = _mm256_shuffle_ps(u0, u1, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 maxLength = _mm256_shuffle_ps(u0, u1, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 ks = _mm256_shuffle_ps(u2, u3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 kd = _mm256_shuffle_ps(u2, u3, _MM_SHUFFLE(3, 2, 3, 2));

    const __m256 dx = d[0], dy = d[1], dz = d[2];
    // The length, (dx^2 + dy^2) + dz^2 in double.
    __m256d lengthLo, lengthHi;
    {
      const __m256d x = lowHalf(dx), y = lowHalf(dy), z = lowHalf(dz);
      lengthLo = _mm256_sqrt_pd(_mm256_add_pd(
          _mm256_add_pd(_mm256_mul_pd(x, x), _mm256_mul_pd(y, y)), _mm256_mul_pd(z, z)));
    }
    {
      const __m256d x = highHalf(dx), y = highHalf(dy), z = highHalf(dz);
      lengthHi = _mm256_sqrt_pd(_mm256_add_pd(
          _mm256_add_pd(_mm256_mul_pd(x, x), _mm256_mul_pd(y, y)), _mm256_mul_pd(z, z)));
    }
    const __m256 lengthF = toFloats(lengthLo, lengthHi);
    const int torn = _mm256_movemask_ps(_mm256_cmp_ps(lengthF, maxLength, _CMP_GT_OQ));
    const int count = torn == 0 ? 8 : __builtin_ctz(unsigned(torn));  // springs kept from the batch
    if (count == 0) {
      applySpringsInOrder(springs, i, i + 8);
      continue;
    }
    // The extension, with the double length.
    const __m256 extension = toFloats(_mm256_sub_pd(lengthLo, lowHalf(restLength)),
                                      _mm256_sub_pd(lengthHi, highHalf(restLength)));
    // The direction, zero where the ends meet (NaN lengths divide, as in the
    // scalar code).
    const __m256 meet = _mm256_cmp_ps(lengthF, zero, _CMP_EQ_OQ);
    const __m256 ux = _mm256_blendv_ps(_mm256_div_ps(dx, lengthF), zero, meet);
    const __m256 uy = _mm256_blendv_ps(_mm256_div_ps(dy, lengthF), zero, meet);
    const __m256 uz = _mm256_blendv_ps(_mm256_div_ps(dz, lengthF), zero, meet);
    const __m256 rx = d[3], ry = d[4], rz = d[5];
    // magnitude = extension * ks + ((uz rz + uy ry) + ux rx) * kd, in double.
    __m256d magnitudeLo, magnitudeHi;
    {
      const __m256d along = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(lowHalf(uz), lowHalf(rz)),
                                                        _mm256_mul_pd(lowHalf(uy), lowHalf(ry))),
                                          _mm256_mul_pd(lowHalf(ux), lowHalf(rx)));
      magnitudeLo = _mm256_add_pd(_mm256_mul_pd(lowHalf(extension), lowHalf(ks)),
                                  _mm256_mul_pd(along, lowHalf(kd)));
    }
    {
      const __m256d along = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(highHalf(uz), highHalf(rz)),
                                                        _mm256_mul_pd(highHalf(uy), highHalf(ry))),
                                          _mm256_mul_pd(highHalf(ux), highHalf(rx)));
      magnitudeHi = _mm256_add_pd(_mm256_mul_pd(highHalf(extension), highHalf(ks)),
                                  _mm256_mul_pd(along, highHalf(kd)));
    }
    const __m256 magnitude = toFloats(magnitudeLo, magnitudeHi);

    // Back to one row per spring, (0, fx, fy, fz): springs j and j + 4 in
    // the two halves of f[j].
    const __m256 fx = _mm256_mul_ps(magnitude, ux);
    const __m256 fy = _mm256_mul_ps(magnitude, uy);
    const __m256 fz = _mm256_mul_ps(magnitude, uz);
    const __m256 t0 = _mm256_unpacklo_ps(zero, fx);
    const __m256 t1 = _mm256_unpackhi_ps(zero, fx);
    const __m256 t2 = _mm256_unpacklo_ps(fy, fz);
    const __m256 t3 = _mm256_unpackhi_ps(fy, fz);
    const __m256 f[4] = {_mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)),
                         _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2)),
                         _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)),
                         _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2))};
    for (int j = 0; j < count; ++j) {
      Spring& spring = s[j];
      // (0, fx, fy, fz) against a mass's (mass, force): adding -0 and
      // subtracting +0 leave the mass field as it was, bit for bit, and the
      // 16-byte store stays clear of the position and velocity that later
      // batches load.
      const __m128 force =
          j < 4 ? _mm256_castps256_ps128(f[j]) : _mm256_extractf128_ps(f[j - 4], 1);
      const __m128 relative = _mm256_castps256_ps128(rows[j]);  // dx, dy, dz, rx
      _mm_storeu_ps(&spring.force.x,
                    _mm_blend_ps(_mm_permute_ps(force, _MM_SHUFFLE(0, 3, 2, 1)), relative, 8));
      _mm_storel_pi(reinterpret_cast<__m64*>(&spring.relativeVelocity.y),
                    _mm256_extractf128_ps(rows[j], 1));  // ry, rz
      spring.overStretched = false;
      float* ma = &spring.massA->mass;
      _mm_storeu_ps(ma, _mm_add_ps(_mm_loadu_ps(ma), _mm_or_ps(force, minusZeroLane0)));
      float* mb = &spring.massB->mass;
      _mm_storeu_ps(mb, _mm_sub_ps(_mm_loadu_ps(mb), force));
    }
    if (count < 8) {
      applySpringsInOrder(springs, i + count, i + 8);
    }
  }
  applySpringsInOrder(springs, i, last);
}

// integrateAndFit with one 4-lane operation per vector of a mass. The loads
// and stores span neighbouring fields of the same mass; the stores go in
// field order, so each field ends with its own value. min(p, lo) and
// max(p, hi) take p exactly when lo > p and hi < p: the box is the same,
// NaN and signed zeros included.
QUIVEL_AVX2 void integrateAndFitVectors(Mass* masses, int count, Vector3* boxCorners) {
  const __m128 zero4 = _mm_setzero_ps();
  __m128 lo = _mm_loadu_ps(&masses[0].nextPosition.x);
  __m128 hi = lo;
  for (int i = 0; i < count; ++i) {
    Mass& m = masses[i];
    const __m128 force = _mm_loadu_ps(&m.force.x);        // fx, fy, fz, (position.x)
    const __m128 velocity = _mm_loadu_ps(&m.velocity.x);  // vx, vy, vz, (next.x)
    const __m128 next = _mm_loadu_ps(&m.nextPosition.x);  // nx, ny, nz, drag
    const __m128 v = _mm_add_ps(velocity, _mm_div_ps(force, _mm_set1_ps(m.mass)));
    const __m128 nextNext = _mm_blend_ps(_mm_add_ps(next, v), next, 8);  // drag kept
    const __m128 dragged = _mm_mul_ps(v, _mm_set1_ps(m.drag));
    _mm_storeu_ps(&m.force.x, zero4);            // force, and position.x until the next store
    _mm_storeu_ps(&m.position.x, next);          // position, and velocity.x until the next
    _mm_storeu_ps(&m.velocity.x, dragged);       // velocity, and nextPosition.x until the next
    _mm_storeu_ps(&m.nextPosition.x, nextNext);  // nextPosition and drag
    lo = _mm_min_ps(next, lo);
    hi = _mm_max_ps(next, hi);
  }
  alignas(16) float l[4], h[4];
  _mm_store_ps(l, lo);
  _mm_store_ps(h, hi);
  setBoxCorners(boxCorners, Vector3(l[0], l[1], l[2]), Vector3(h[0], h[1], h[2]));
}

#endif

}  // namespace

void SoftSphere::step() {
#ifdef QUIVEL_SPRING_BATCHES
  static const bool batches = __builtin_cpu_supports("avx2");
#endif
  // Springs act on their ends, in slot order. An over-stretched spring
  // changes its ends' velocities at once, and the springs after it must see
  // that: it takes the spring's own in-order path, which also draws rand()
  // exactly when and as often as the mode asks.
#ifdef QUIVEL_SPRING_BATCHES
  if (batches) {
    applySpringsInBatches(springs, 0, springCount);
  } else {
    applySpringsInOrder(springs, 0, springCount);
  }
#else
  applySpringsInOrder(springs, 0, springCount);
#endif

  // Push the first ring with the steering displacement held in the pose.
  pushFirstRing(masses, massCount, nxy, nz, forceDamp, position());
  Mass* const massList = masses;
  const int massTotal = massCount;

  // Integrate every mass and refit the box in the same pass: a mass's
  // position is final once it has integrated, and the box takes the
  // coordinates in index order as a separate pass would.
  if (massTotal > 0) {
#ifdef QUIVEL_SPRING_BATCHES
    if (batches) {
      integrateAndFitVectors(massList, massTotal, boxCorners);
    } else {
      integrateAndFit(massList, massTotal, boxCorners);
    }
#else
    integrateAndFit(massList, massTotal, boxCorners);
#endif
  }

  // Forget the steering: the next one starts from the identity, whose forward
  // is (0, 0, +1).
  setIdentity();
}
