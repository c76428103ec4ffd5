#include "sim/soft_sphere_avx2.h"

// The kernels must match the plain step bit for bit: no product may be fused
// into a following sum where the plain forms round in between.
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif

#include <cstddef>
#include <cstdlib>

#include "sim/avx2_lanes.h"
#include "sim/box_fit.h"

// QUIVEL_PORTABLE_STEP leaves the kernels out, so that the plain step can be
// tested as the only step on a processor that has AVX2.
#if defined(QUIVEL_HAS_AVX2_LANES) && !defined(QUIVEL_PORTABLE_STEP)

namespace {

// The float operations below stand for the double-precision forms of the
// spring and the mass exactly: a sum, difference, product or quotient of two
// floats formed in double and stored as a float rounds to the same float as
// the operation done in float, because a double carries more than twice a
// float's 24 bits. Expressions of several terms (the length, the extension,
// the magnitude) stay in double, in the same order of evaluation.

// Springs [first, last) one at a time, in slot order: the plain form itself.
void applyInOrder(Spring* springs, int first, int last) {
  for (int i = first; i < last; ++i) {
    springs[i].applyForce();
  }
}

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

// Eight springs in lanes, from gatherBatch to scatterBatch. Lane j is spring j.
struct SpringBatch {
  __m256 rows[8];  // per spring: delta (3), relative velocity (3), 2 spare
  __m256 dx, dy, dz, rx, ry, rz;
  __m256 restLength, maxLength, ks, kd;
  __m256d lengthLo, lengthHi;  // the length in double, springs 0-3 and 4-7
  __m256 lengthF;
  __m256 f[4];  // (0, fx, fy, fz): springs j and j + 4 in the two halves of f[j]
};

#define QUIVEL_AVX2_INLINE QUIVEL_AVX2 inline __attribute__((always_inline))

// Gather: per spring, massB's position and velocity less massA's, the delta
// and the relative velocity in one subtraction, then one column per
// component (Spring::applyForce: delta = massB->position - massA->position,
// and relativeVelocity = massB->velocity - massA->velocity, which no cut has
// changed for a spring that is not over-stretched); and the four constants.
// Rows of SpringRow give the same: the constants in the same order, the
// ends by index.
template <typename Ends>
QUIVEL_AVX2_INLINE void gatherEnds(Ends ends, SpringBatch& b) {
  __m256 d[8];
  __m128 q[8];
  for (int j = 0; j < 8; ++j) {
    const Mass* ma;
    const Mass* mb;
    const float* constants = ends(j, ma, mb);                     // restLength, maxLength, ks, kd
    b.rows[j] = _mm256_sub_ps(_mm256_loadu_ps(&mb->position.x),   // position, velocity,
                              _mm256_loadu_ps(&ma->position.x));  // 2 spare
    d[j] = b.rows[j];
    q[j] = _mm_loadu_ps(constants);
  }
  transpose8(d);
  b.dx = d[0], b.dy = d[1], b.dz = d[2];
  b.rx = d[3], b.ry = d[4], b.rz = d[5];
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
  b.restLength = _mm256_shuffle_ps(u0, u1, _MM_SHUFFLE(1, 0, 1, 0));
  b.maxLength = _mm256_shuffle_ps(u0, u1, _MM_SHUFFLE(3, 2, 3, 2));
  b.ks = _mm256_shuffle_ps(u2, u3, _MM_SHUFFLE(1, 0, 1, 0));
  b.kd = _mm256_shuffle_ps(u2, u3, _MM_SHUFFLE(3, 2, 3, 2));
}

QUIVEL_AVX2_INLINE void gatherBatch(const Spring* s, SpringBatch& b) {
  gatherEnds(
      [s](int j, const Mass*& a, const Mass*& e) {
        a = s[j].massA, e = s[j].massB;
        return &s[j].restLength;
      },
      b);
}

QUIVEL_AVX2_INLINE void gatherRows(const SpringRow* r, const Mass* masses, SpringBatch& b) {
  gatherEnds(
      [r, masses](int j, const Mass*& a, const Mass*& e) {
        a = masses + r[j].a, e = masses + r[j].b;
        return &r[j].restLength;
      },
      b);
}

// sqrt((x^2 + y^2) + z^2) on four lanes in double (Vector3::length).
QUIVEL_AVX2_INLINE __m256d lengthOf(__m256d x, __m256d y, __m256d z) {
  return _mm256_sqrt_pd(
      _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, x), _mm256_mul_pd(y, y)), _mm256_mul_pd(z, z)));
}

// extension * ks + dot(direction, relativeVelocity) * kd on four lanes in
// double, the dot product as Vector3::dot orders it: (uz rz + uy ry) + ux rx.
QUIVEL_AVX2_INLINE __m256d magnitudeOf(const __m256d u[3], const __m256d r[3], __m256d extension,
                                       __m256d ks, __m256d kd) {
  const __m256d along =
      _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(u[2], r[2]), _mm256_mul_pd(u[1], r[1])),
                    _mm256_mul_pd(u[0], r[0]));
  return _mm256_add_pd(_mm256_mul_pd(extension, ks), _mm256_mul_pd(along, kd));
}

// Compute, first half: the lengths, and how many springs of the batch come
// before its first over-stretched one (8 when none is).
QUIVEL_AVX2_INLINE int measureBatch(SpringBatch& b) {
  b.lengthLo = lengthOf(lowHalf(b.dx), lowHalf(b.dy), lowHalf(b.dz));
  b.lengthHi = lengthOf(highHalf(b.dx), highHalf(b.dy), highHalf(b.dz));
  b.lengthF = toFloats(b.lengthLo, b.lengthHi);
  const int torn = _mm256_movemask_ps(_mm256_cmp_ps(b.lengthF, b.maxLength, _CMP_GT_OQ));
  return torn == 0 ? 8 : __builtin_ctz(unsigned(torn));
}

// Compute, second half: every lane's force, back in one row per spring.
QUIVEL_AVX2_INLINE void formForces(SpringBatch& b) {
  const __m256 zero = _mm256_setzero_ps();
  // lengthF > maxLength was the over-stretch test; the extension,
  // float(length - restLength), is formed with the double length.
  const __m256 extension = toFloats(_mm256_sub_pd(b.lengthLo, lowHalf(b.restLength)),
                                    _mm256_sub_pd(b.lengthHi, highHalf(b.restLength)));
  // direction = delta / lengthF, zero where the ends meet (NaN lengths
  // divide, as in Spring::applyForce).
  const __m256 meet = _mm256_cmp_ps(b.lengthF, zero, _CMP_EQ_OQ);
  const __m256 ux = _mm256_blendv_ps(_mm256_div_ps(b.dx, b.lengthF), zero, meet);
  const __m256 uy = _mm256_blendv_ps(_mm256_div_ps(b.dy, b.lengthF), zero, meet);
  const __m256 uz = _mm256_blendv_ps(_mm256_div_ps(b.dz, b.lengthF), zero, meet);
  const __m256d uLo[3] = {lowHalf(ux), lowHalf(uy), lowHalf(uz)};
  const __m256d rLo[3] = {lowHalf(b.rx), lowHalf(b.ry), lowHalf(b.rz)};
  const __m256d uHi[3] = {highHalf(ux), highHalf(uy), highHalf(uz)};
  const __m256d rHi[3] = {highHalf(b.rx), highHalf(b.ry), highHalf(b.rz)};
  const __m256 magnitude =
      toFloats(magnitudeOf(uLo, rLo, lowHalf(extension), lowHalf(b.ks), lowHalf(b.kd)),
               magnitudeOf(uHi, rHi, highHalf(extension), highHalf(b.ks), highHalf(b.kd)));
  // force = direction * magnitude, as rows (0, fx, fy, fz).
  const __m256 fx = _mm256_mul_ps(magnitude, ux);
  const __m256 fy = _mm256_mul_ps(magnitude, uy);
  const __m256 fz = _mm256_mul_ps(magnitude, uz);
  const __m256 t0 = _mm256_unpacklo_ps(zero, fx);
  const __m256 t1 = _mm256_unpackhi_ps(zero, fx);
  const __m256 t2 = _mm256_unpacklo_ps(fy, fz);
  const __m256 t3 = _mm256_unpackhi_ps(fy, fz);
  b.f[0] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  b.f[1] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  b.f[2] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  b.f[3] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

// Scatter: Spring::applyForce's last lines for springs [0, count) of the
// batch, spring by spring in slot order: the spring keeps force and
// relativeVelocity, not over-stretched, massA's force gains the force and
// massB's loses it. (0, fx, fy, fz) against a mass's (mass, force): adding -0
// and subtracting +0 leave the mass field as it was, bit for bit, and the
// 16-byte store stays clear of the position and velocity that later batches
// load.
QUIVEL_AVX2_INLINE void scatterBatch(Spring* s, const SpringBatch& b, int count) {
  // x + (-0) and x - (+0) are x, bit for bit, for every x.
  const __m128 minusZeroLane0 = _mm_castsi128_ps(_mm_set_epi32(0, 0, 0, int(0x80000000)));
  for (int j = 0; j < count; ++j) {
    Spring& spring = s[j];
    const __m128 force =
        j < 4 ? _mm256_castps256_ps128(b.f[j]) : _mm256_extractf128_ps(b.f[j - 4], 1);
    const __m128 relative = _mm256_castps256_ps128(b.rows[j]);  // dx, dy, dz, rx
    _mm_storeu_ps(&spring.force.x,
                  _mm_blend_ps(_mm_permute_ps(force, _MM_SHUFFLE(0, 3, 2, 1)), relative, 8));
    _mm_storel_pi(reinterpret_cast<__m64*>(&spring.relativeVelocity.y),
                  _mm256_extractf128_ps(b.rows[j], 1));  // ry, rz
    spring.overStretched = false;
    float* ma = &spring.massA->mass;
    _mm_storeu_ps(ma, _mm_add_ps(_mm_loadu_ps(ma), _mm_or_ps(force, minusZeroLane0)));
    float* mb = &spring.massB->mass;
    _mm_storeu_ps(mb, _mm_sub_ps(_mm_loadu_ps(mb), force));
  }
}

// The force of every spring of the batch whose bit in `held` is set, kept in
// the spring as scatterBatch keeps it and in its slot (fx, fy, fz, 0), but
// added to neither end.
QUIVEL_AVX2_INLINE void keepBatch(Spring* s, float* slots, const SpringBatch& b, int held) {
  for (int j = 0; j < 8; ++j) {
    if ((held >> j & 1) == 0) {
      continue;
    }
    Spring& spring = s[j];
    const __m128 force =
        j < 4 ? _mm256_castps256_ps128(b.f[j]) : _mm256_extractf128_ps(b.f[j - 4], 1);
    const __m128 relative = _mm256_castps256_ps128(b.rows[j]);  // dx, dy, dz, rx
    _mm_storeu_ps(&spring.force.x,
                  _mm_blend_ps(_mm_permute_ps(force, _MM_SHUFFLE(0, 3, 2, 1)), relative, 8));
    _mm_storel_pi(reinterpret_cast<__m64*>(&spring.relativeVelocity.y),
                  _mm256_extractf128_ps(b.rows[j], 1));  // ry, rz
    spring.overStretched = false;
    _mm_store_ps(slots + 4 * j, _mm_permute_ps(force, _MM_SHUFFLE(0, 3, 2, 1)));
  }
}

// keepBatch for a batch read from rows: the force goes to the slot alone.
QUIVEL_AVX2_INLINE void keepSlots(float* slots, const SpringBatch& b, int held) {
  for (int j = 0; j < 8; ++j) {
    if ((held >> j & 1) != 0) {
      const __m128 force =
          j < 4 ? _mm256_castps256_ps128(b.f[j]) : _mm256_extractf128_ps(b.f[j - 4], 1);
      _mm_store_ps(slots + 4 * j, _mm_permute_ps(force, _MM_SHUFFLE(0, 3, 2, 1)));
    }
  }
}

// The stretch of a batch's springs with a rest length, as SpringStretch
// takes them: the largest ratio kept lane by lane in `largest` (which starts
// below any ratio), and the first NaN's spring.
QUIVEL_AVX2_INLINE void measureStretch(const SpringBatch& b, int first, __m256d& largest,
                                       bool& measured, SpringStretch& stretch) {
  const __m256d zero = _mm256_setzero_pd();
  const __m256d below = _mm256_set1_pd(-1.0);
  int nan = 0;
  for (int half = 0; half < 2; ++half) {
    const __m256d rest = half == 0 ? lowHalf(b.restLength) : highHalf(b.restLength);
    const __m256d ratio = _mm256_div_pd(half == 0 ? b.lengthLo : b.lengthHi, rest);
    // restLength <= 0 is passed over; a NaN rest length is not.
    const __m256d taken = _mm256_cmp_pd(rest, zero, _CMP_NLE_UQ);
    const __m256d isNaN = _mm256_and_pd(taken, _mm256_cmp_pd(ratio, ratio, _CMP_UNORD_Q));
    const __m256d number = _mm256_andnot_pd(isNaN, taken);
    measured = measured || _mm256_movemask_pd(number) != 0;
    largest = _mm256_max_pd(largest, _mm256_blendv_pd(below, ratio, number));
    nan |= _mm256_movemask_pd(isNaN) << (4 * half);
  }
  if (nan != 0 && stretch.firstNaN < 0) {
    stretch.firstNaN = first + __builtin_ctz(unsigned(nan));
  }
}

// Spring::formHeldForce for springs [first, last), eight at a time: every
// spring reads its ends as they stood at the start, so no batch needs
// another's results. Where stretch is given, the springs' stretch joins it.
QUIVEL_AVX2 void heldForcesInBatches(Spring* springs, int first, int last, float* slots,
                                     std::vector<int>& torn, SpringStretch* stretch,
                                     const SpringRow* rows, const Mass* masses) {
  SpringStretch run;
  __m256d largest = _mm256_set1_pd(-1.0);
  bool measured = false;
  int i = first;
  for (; i + 8 <= last; i += 8) {
    Spring* s = springs + i;
    SpringBatch b;
    if (rows != nullptr) {
      if (i + 72 <= last) {
        for (int line = 0; line < 8 * int(sizeof(SpringRow)); line += 64) {
          _mm_prefetch(reinterpret_cast<const char*>(rows + i + 64) + line, _MM_HINT_T0);
        }
      }
      gatherRows(rows + i, masses, b);
    } else {
      if (i + 72 <= last) {
        for (int line = 0; line < 8 * int(sizeof(Spring)); line += 64) {
          _mm_prefetch(reinterpret_cast<const char*>(s + 64) + line, _MM_HINT_T0);
        }
      }
      gatherBatch(s, b);
    }
    measureBatch(b);
    if (stretch != nullptr) {
      measureStretch(b, i, largest, measured, run);
    }
    const int stretched = _mm256_movemask_ps(_mm256_cmp_ps(b.lengthF, b.maxLength, _CMP_GT_OQ));
    formForces(b);
    if (rows != nullptr) {
      keepSlots(slots + 4 * std::size_t(i), b, ~stretched & 0xff);
    } else {
      keepBatch(s, slots + 4 * std::size_t(i), b, ~stretched & 0xff);
    }
    for (int j = 0; j < 8; ++j) {
      if (stretched >> j & 1) {
        torn.push_back(i + j);
      }
    }
  }
  if (measured) {
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, largest);
    for (double lane : lanes) {
      run.take(first, lane);  // no NaN among them: only the largest counts
    }
  }
  for (; i < last; ++i) {
    if (stretch != nullptr && !(springs[i].restLength <= 0.0f)) {
      run.take(i, stretchRatio(springs[i]));
    }
    if (springs[i].formHeldForce()) {
      keepForce(springs[i], slots + 4 * std::size_t(i));
    } else {
      torn.push_back(i);
    }
  }
  if (stretch != nullptr) {
    stretch->join(run);
  }
}

// Springs [first, last) in slot order, eight at a time where none of the
// eight is over-stretched. A batch with an over-stretched spring keeps the
// forces of the springs before it and runs the rest in order, so the
// velocity cut reaches every spring after it; later batches read the
// velocities afresh.
QUIVEL_AVX2 void springsInBatches(Spring* springs, int first, int last) {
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
    SpringBatch b;
    gatherBatch(s, b);
    const int count = measureBatch(b);  // springs kept from the batch
    if (count > 0) {
      formForces(b);
      scatterBatch(s, b, count);
    }
    if (count < 8) {
      applyInOrder(springs, i + count, i + 8);
    }
  }
  applyInOrder(springs, i, last);
}

// Mass::integrate for every mass, then SoftSphere::updateBoundingBox, in one
// pass with one 4-lane operation per vector of a mass: a mass's position is
// final once it has integrated, and the box takes the coordinates in index
// order as the separate pass does. The loads and stores span neighbouring
// fields of the same mass; the stores go in field order, so each field ends
// with its own value. min(p, lo) and max(p, hi) take p exactly when lo > p and
// hi < p (widenBox): the box is the same, NaN and signed zeros included.
QUIVEL_AVX2 void massesInOneFittingPass(Mass* masses, int count, Vector3* boxCorners) {
  const __m128 zero4 = _mm_setzero_ps();
  __m128 lo = _mm_loadu_ps(&masses[0].nextPosition.x);
  __m128 hi = lo;
  for (int i = 0; i < count; ++i) {
    Mass& m = masses[i];
    const __m128 force = _mm_loadu_ps(&m.force.x);        // fx, fy, fz, (position.x)
    const __m128 velocity = _mm_loadu_ps(&m.velocity.x);  // vx, vy, vz, (next.x)
    const __m128 next = _mm_loadu_ps(&m.nextPosition.x);  // nx, ny, nz, drag
    // velocity += force / mass; nextPosition = position + velocity, with
    // position = nextPosition first; force = 0; velocity *= drag.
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

// massesInOneFittingPass for a run of masses, widening lo and hi, which the
// caller starts.
QUIVEL_AVX2 void integrateRangeWidening(Mass* masses, int count, Vector3& boxLo, Vector3& boxHi) {
  const __m128 zero4 = _mm_setzero_ps();
  __m128 lo = _mm_setr_ps(boxLo.x, boxLo.y, boxLo.z, 0.0f);
  __m128 hi = _mm_setr_ps(boxHi.x, boxHi.y, boxHi.z, 0.0f);
  for (int i = 0; i < count; ++i) {
    Mass& m = masses[i];
    const __m128 force = _mm_loadu_ps(&m.force.x);
    const __m128 velocity = _mm_loadu_ps(&m.velocity.x);
    const __m128 next = _mm_loadu_ps(&m.nextPosition.x);
    const __m128 v = _mm_add_ps(velocity, _mm_div_ps(force, _mm_set1_ps(m.mass)));
    const __m128 nextNext = _mm_blend_ps(_mm_add_ps(next, v), next, 8);
    const __m128 dragged = _mm_mul_ps(v, _mm_set1_ps(m.drag));
    _mm_storeu_ps(&m.force.x, zero4);
    _mm_storeu_ps(&m.position.x, next);
    _mm_storeu_ps(&m.velocity.x, dragged);
    _mm_storeu_ps(&m.nextPosition.x, nextNext);
    lo = _mm_min_ps(next, lo);
    hi = _mm_max_ps(next, hi);
  }
  alignas(16) float l[4], h[4];
  _mm_store_ps(l, lo);
  _mm_store_ps(h, hi);
  boxLo = Vector3(l[0], l[1], l[2]);
  boxHi = Vector3(h[0], h[1], h[2]);
}

}  // namespace

bool stepKernelsAvailable() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

void applySpringsInBatches(Spring* springs, int count) {
  springsInBatches(springs, 0, count);
}

void integrateAndFitVectors(Mass* masses, int count, Vector3* boxCorners) {
  if (count > 0) {
    massesInOneFittingPass(masses, count, boxCorners);
  }
}

void formHeldForcesInBatches(Spring* springs, int first, int last, float* slots,
                             std::vector<int>& torn, SpringStretch* stretch, const SpringRow* rows,
                             const Mass* masses) {
  heldForcesInBatches(springs, first, last, slots, torn, stretch, rows, masses);
}

void integrateAndWidenBox(Mass* masses, int count, Vector3& lo, Vector3& hi) {
  integrateRangeWidening(masses, count, lo, hi);
}

#else

bool stepKernelsAvailable() {
  return false;
}

// Never called: the step takes its plain phases wherever
// stepKernelsAvailable() is false.
void applySpringsInBatches(Spring*, int) {
  std::abort();
}
void integrateAndFitVectors(Mass*, int, Vector3*) {
  std::abort();
}
void formHeldForcesInBatches(Spring*, int, int, float*, std::vector<int>&, SpringStretch*,
                             const SpringRow*, const Mass*) {
  std::abort();
}
void integrateAndWidenBox(Mass*, int, Vector3&, Vector3&) {
  std::abort();
}

#endif
