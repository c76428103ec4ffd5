#include "sim/soft_sphere.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <type_traits>

namespace {

constexpr double kOuterRadius = 10.0;
constexpr double kInnerRadius = 6.666666666666667;  // 10 / 1.5
constexpr double kTotalMass = 100.0;                // whatever the resolution
constexpr float kPushScale = 1.4f;                  // one keypad step of steering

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

SoftSphere::SoftSphere(float cx, float cy, float cz, int nxy_, int nz_, float forceDamp_, float ks,
                       float kd, float maxLengthFactor, int stretchedToMaxMode, float drag) {
  std::fprintf(stderr, "Sphere init...");
  centre = Vector3(cx, cy, cz);
  nxy = nxy_;
  nz = nz_;
  forceDamp = forceDamp_;
  buildLattice(ks, kd, maxLengthFactor, stretchedToMaxMode, drag);
  std::fprintf(stderr, buildError == nullptr ? "finished\n" : "failed\n");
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

void SoftSphere::buildLattice(float ks, float kd, float maxLengthFactor, int stretchedToMaxMode,
                              float drag) {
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
    new (&masses[i]) Mass(drag);
  }
  for (int i = 0; i < springCount; ++i) {
    new (&springs[i]) Spring(ks, kd, maxLengthFactor, stretchedToMaxMode);
  }

  // Place the masses on the two shells. The angles and the sums with the
  // centre are formed in double precision; each coordinate is stored as a float.
  const int n = nxy;
  const int z = nz;
  const int shellSize = z * n;
  const float weight = float(kTotalMass / massCount);
  for (int r = 0; r < z; ++r) {
    const double theta = double(r + 1) / double(z + 1) * 180.0 * kDegreesToRadians;
    for (int p = 0; p < n; ++p) {
      const double phi = double(p) / double(n) * 360.0 * kDegreesToRadians;
      const double ux = std::sin(theta) * std::cos(phi);
      const double uy = std::sin(theta) * std::sin(phi);
      const double uz = std::cos(theta);
      Mass& outer = masses[r * n + p];
      Mass& inner = masses[shellSize + r * n + p];
      outer.nextPosition =
          Vector3(float(centre.x + kOuterRadius * ux), float(centre.y + kOuterRadius * uy),
                  float(centre.z + kOuterRadius * uz));
      inner.nextPosition =
          Vector3(float(centre.x + kInnerRadius * ux), float(centre.y + kInnerRadius * uy),
                  float(centre.z + kInnerRadius * uz));
      outer.mass = weight;
      inner.mass = weight;
    }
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

void SoftSphere::updateBoundingBox() {
  if (massCount == 0) {
    return;  // an unbuilt sphere keeps its box at the centre
  }
  Vector3 lo = masses[0].position;
  Vector3 hi = lo;
  for (int i = 1; i < massCount; ++i) {
    const Vector3& q = masses[i].position;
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
  boxCorners[0] = Vector3(lo.x, lo.y, lo.z);
  boxCorners[1] = Vector3(lo.x, lo.y, hi.z);
  boxCorners[2] = Vector3(lo.x, hi.y, hi.z);
  boxCorners[3] = Vector3(lo.x, hi.y, lo.z);
  boxCorners[4] = Vector3(hi.x, lo.y, lo.z);
  boxCorners[5] = Vector3(hi.x, lo.y, hi.z);
  boxCorners[6] = Vector3(hi.x, hi.y, hi.z);
  boxCorners[7] = Vector3(hi.x, hi.y, lo.z);
}

void SoftSphere::step() {
  // Springs act on their ends: every spring force of the tick is in, and
  // every over-stretch velocity cut made, before any mass moves.
  for (int i = 0; i < springCount; ++i) {
    springs[i].applyForce();
  }

  // Push the first ring with the steering displacement P, then integrate.
  // The push is proportional to the mass, so the velocity it adds is the
  // same for every mass it reaches. Integer divisions truncate toward zero;
  // products and quotients are formed in double and each force component is
  // stored as a float.
  const Vector3 push = position();
  const int n = nxy;
  const int z = nz;
  const int termALow = (z / 40) * n;   // term A reaches termALow < i < termAHigh,
  const int termAHigh = (z / 36) * n;  // term B every i < termALow or i < n
  const double termAUnit = 1.0 / (double(n) * forceDamp * kPushScale);
  const double termBDivisor = double(forceDamp) * kPushScale;
  for (int i = 0; i < massCount; ++i) {
    Mass& m = masses[i];
    if (termALow < i && i < termAHigh) {
      const int w = (n - i) / n;  // 0 or negative: a pull against P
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

  // Forget the steering: the next one starts from the identity, whose forward
  // is (0, 0, +1).
  setIdentity();

  // Refit the box.
  updateBoundingBox();
}
