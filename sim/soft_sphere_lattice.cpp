// The soft sphere's lattice: its counts and their limits, the build that
// places the masses and joins the springs and triangles, the retune that
// gives a built ball new constants, and the bounding box.
#include "sim/soft_sphere.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "sim/box_fit.h"

namespace {

constexpr double kOuterRadius = 10.0;
constexpr double kInnerRadius = 6.666666666666667;  // 10 / 1.5
constexpr double kTotalMass = 100.0;                // whatever the resolution

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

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

// The surface's material: a warm orange, barely shiny.
void setMaterial(SoftSphere& sphere) {
  setColour(sphere.ambient, 0.05f, 0.05f, 0.02f, 1.0f);
  setColour(sphere.diffuse, 1.0f, 0.6f, 0.3f, 1.0f);
  setColour(sphere.specular, 0.1f, 0.1f, 0.1f, 1.0f);
  setColour(sphere.emission, 0.0f, 0.0f, 0.0f, 1.0f);
}

// Where the build places mass (s, r, p) of a sphere whose centre, nz and nxy
// are set. The angles and the sums with the centre are formed in double
// precision; each coordinate is stored as a float.
Vector3 placedPoint(const SoftSphere& sphere, int s, int r, int p) {
  const double theta = double(r + 1) / double(sphere.nz + 1) * 180.0 * kDegreesToRadians;
  const double phi = double(p) / double(sphere.nxy) * 360.0 * kDegreesToRadians;
  const double radius = s == 0 ? kOuterRadius : kInnerRadius;
  const double ux = std::sin(theta) * std::cos(phi);
  const double uy = std::sin(theta) * std::sin(phi);
  const double uz = std::cos(theta);
  const Vector3& c = sphere.centre;
  return Vector3(float(c.x + radius * ux), float(c.y + radius * uy), float(c.z + radius * uz));
}

// Mass (s, r, p) of a lattice of nz rings of nxy points; point p + 1 wraps
// to point 0 at the end of a ring.
Mass* massAt(Mass* masses, int nz, int nxy, int s, int r, int p) {
  return &masses[s * nz * nxy + r * nxy + p % nxy];
}

// Joins every spring to its two masses, slot by slot: each shell's ring,
// meridian and diagonal springs, then the radial and cross springs between
// the shells.
void joinSprings(Spring* springs, Mass* masses, int z, int n, int shellSpringCount) {
  auto join = [&](int slot, Mass* a, Mass* b) {
    springs[slot].massA = a;
    springs[slot].massB = b;
  };
  auto mass = [&](int s, int r, int p) { return massAt(masses, z, n, s, r, p); };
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
  const int between = shellSpringCount;
  for (int r = 0; r < z; ++r) {
    for (int p = 0; p < n; ++p) {
      join(between + r * n + p, mass(0, r, p), mass(1, r, p));              // radial
      join(between + z * n + r * n + p, mass(0, r, p + 1), mass(1, r, p));  // cross
    }
  }
}

// The outer shell's surface, one quad per ring gap and point, split along
// the diagonal spring from (0, r, p) to (0, r + 1, p + 1).
void coverSurface(SurfaceTriangle* triangles, Mass* masses, int nz, int n) {
  auto vertex = [&](int r, int p) { return &massAt(masses, nz, n, 0, r, p)->position; };
  for (int k = 0; k < n * (nz - 1); ++k) {
    const int r = k / n;
    const int p = k % n;
    const int q = (p + 1) % n;
    SurfaceTriangle* t = &triangles[2 * k];
    t->vertexA = vertex(r, q);
    t->vertexB = vertex(r, p);
    t->vertexC = vertex(r + 1, q);
    t = &triangles[2 * k + 1];
    t->vertexA = vertex(r, p);
    t->vertexB = vertex(r + 1, p);
    t->vertexC = vertex(r + 1, q);
  }
}

#ifdef __EMSCRIPTEN__
// A page's memory stops at 2048 MiB (wasm32 with a growing heap). A ball of
// 2 * 500 * 500 masses, its analysis and the ball it replaces at a reload
// fit there with room; a larger one is refused by its counts, before
// anything is allocated, rather than ending the page when the heap runs out.
constexpr std::int64_t kPageMemoryMiB = 2048;
constexpr int kPageLargestSide = 500;
constexpr std::int64_t kPageMasses = 2 * std::int64_t(kPageLargestSide) * kPageLargestSide;

std::string pageLimitProblem(int nz, int nxy, std::int64_t massCount) {
  if (massCount <= kPageMasses) {
    return std::string();
  }
  char line[240];
  std::snprintf(line, sizeof line,
                "a sphere of NZ = %d rings of NXY = %d points is past the page's memory limit: "
                "its %lld MiB hold a ball of at most %lld masses, NZ = NXY = %d at most",
                nz, nxy, static_cast<long long>(kPageMemoryMiB),
                static_cast<long long>(kPageMasses), kPageLargestSide);
  return line;
}
#endif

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
#ifdef __EMSCRIPTEN__
  const std::string pageProblem = pageLimitProblem(nz, nxy, massCount);
  if (!pageProblem.empty()) {
    return pageProblem;
  }
#endif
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

// With latticeProblem passed, every count fits an int.
SoftSphere::SoftSphere(const SphereConfig& config, const Vector3& centre_)
    : centre(centre_),
      triangleCount(int(countLattice(config.nz, config.nxy).triangleCount)),
      nz(config.nz),
      nxy(config.nxy),
      shellSpringCount(int(countLattice(nz, nxy).shellSpringCount)),
      massCount(int(countLattice(nz, nxy).massCount)),
      springCount(int(countLattice(nz, nxy).springCount)),
      forceDamp(config.forceDamp) {}

std::string SoftSphere::buildLattice(const SphereConfig& config) {
  setMaterial(*this);

  // Create the masses and springs, without throwing.
  const bool massesMade = masses_.allocate(massCount);
  const bool springsMade = springs_.allocate(springCount);
  const bool trianglesMade = triangles_.allocate(triangleCount);
  if (!massesMade || !springsMade || !trianglesMade) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "not enough memory for a sphere of %d masses, %d springs and %d triangles",
                  massCount, springCount, triangleCount);
    return line;
  }
  const Spring relaxed(config.ks, config.kd, config.maxLengthFactor, config.stretchedToMaxMode);
  for (int i = 0; i < springCount; ++i) {
    springs_[i] = relaxed;
  }

  // Place the masses on the two shells, all of one weight.
  const int shellSize = nz * nxy;
  const float weight = float(kTotalMass / massCount);
  for (int i = 0; i < massCount; ++i) {
    Mass& m = masses_[i];
    m = Mass(config.drag);
    m.nextPosition = placedPoint(*this, i / shellSize, i % shellSize / nxy, i % nxy);
    m.mass = weight;
  }
  joinSprings(springs_.data(), masses_.data(), nz, nxy, shellSpringCount);

  // With zero force and velocity, integrate copies each placed point into position.
  for (int i = 0; i < massCount; ++i) {
    masses_[i].integrate();
  }
  // Every spring starts relaxed at its placed length.
  for (int i = 0; i < springCount; ++i) {
    springs_[i].initRestLength();
  }

  updateBoundingBox();
  coverSurface(triangles_.data(), masses_.data(), nz, nxy);
  return std::string();
}

bool SoftSphere::retune(const SphereConfig& config) {
  if (config.nz != nz || config.nxy != nxy) {
    return false;
  }
  forceDamp = config.forceDamp;
  for (int i = 0; i < massCount; ++i) {
    masses_[i].drag = config.drag;
  }
  // The length each spring had when it was built, from where the build
  // placed its ends: the rest length alone is rounded to a float.
  const int shellSize = nz * nxy;
  auto placed = [&](const Mass* m) {
    const int i = massIndex(m);
    return placedPoint(*this, i / shellSize, i % shellSize / nxy, i % nxy);
  };
  for (int i = 0; i < springCount; ++i) {
    Spring& s = springs_[i];
    const double placedLength = Vector3::subtract(placed(s.massB), placed(s.massA)).length();
    s.retune(config.ks, config.kd, config.maxLengthFactor, config.stretchedToMaxMode, placedLength);
  }
  return true;
}

double SoftSphere::springSoftening() const {
  return ::springSoftening(*springs_[0].massA, *springs_[0].massB);
}

void SoftSphere::updateBoundingBox() {
  Vector3 lo = masses_[0].position;
  Vector3 hi = lo;
  for (int i = 1; i < massCount; ++i) {
    const Vector3& q = masses_[i].position;
    widenBox(lo, hi, q);
  }
  setBoxCorners(boxCorners, lo, hi);
}
