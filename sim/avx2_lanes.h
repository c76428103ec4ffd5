// Lane helpers shared by the AVX2 paths of the step and of the surface
// normals. Each function is compiled for AVX2 alone (QUIVEL_AVX2); callers
// run it only where the processor has AVX2. Defines QUIVEL_HAS_AVX2_LANES
// where the compiler and target offer it.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUIVEL_HAS_AVX2_LANES 1

#include <immintrin.h>

#define QUIVEL_AVX2 __attribute__((target("avx2")))

// Eight floats widened to doubles, four lanes at a time: products and sums of
// several terms are formed in double before they are stored as floats.
QUIVEL_AVX2 inline __m256d lowHalf(__m256 v) {
  return _mm256_cvtps_pd(_mm256_castps256_ps128(v));
}
QUIVEL_AVX2 inline __m256d highHalf(__m256 v) {
  return _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));
}
// The two halves stored back as eight floats.
QUIVEL_AVX2 inline __m256 toFloats(__m256d low, __m256d high) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(low)), _mm256_cvtpd_ps(high),
                              1);
}
#endif
