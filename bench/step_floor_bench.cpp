// What bounds the step while its lattice fits in cache: the core's clock and
// the throughput of the divides and square roots that every spring needs.
//
// BM_CoreClock runs a chain of dependent integer additions, one cycle each,
// and reports the cycles per second the core ran at (this machine's processor
// counters are not open to programs, so times are turned into cycles with it).
//
// BM_DivideSqrtFloor issues, per eight springs, what the step's kernels issue
// of the processor's slowest instructions: two 4-lane double square roots
// (the lengths), three 8-lane float divides (the direction) and, for the two
// masses those springs come with, two 4-lane float divides (force / mass),
// all independent of each other, so only the divider's throughput limits
// them. Its "per_spring" counter is the time per spring that no arrangement
// of the step's arithmetic can go below.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "sim/avx2_lanes.h"

namespace {

constexpr int kAdds = 4000;

void BM_CoreClock(benchmark::State& state) {
  for (auto _ : state) {
    std::uint64_t x = 0;
#if defined(__x86_64__)
    asm volatile(".rept 4000\n\taddq $1, %0\n\t.endr" : "+r"(x));
#else
    for (int i = 0; i < kAdds; ++i) {
      benchmark::DoNotOptimize(x += 1);
    }
#endif
    benchmark::DoNotOptimize(x);
  }
  state.counters["cycles_per_second"] =
      benchmark::Counter(double(kAdds), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CoreClock);

#ifdef QUIVEL_HAS_AVX2_LANES

constexpr int kSprings = 1024;  // 16 KiB of operands per kind: in L1

// Sums of the results, so that none of them can be left out.
QUIVEL_AVX2 void divideSqrtPass(const float* f, const double* d, float* out) {
  const __m256 one = _mm256_set1_ps(1.0f);
  __m256 sum[3] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
  for (int i = 0; i < kSprings; i += 8) {
    const __m256 a = _mm256_loadu_ps(f + i);
    const __m256d lo = _mm256_sqrt_pd(_mm256_loadu_pd(d + i));
    const __m256d hi = _mm256_sqrt_pd(_mm256_loadu_pd(d + i + 4));
    const __m256 x = _mm256_div_ps(one, a);
    const __m256 y = _mm256_div_ps(a, _mm256_add_ps(a, one));
    const __m256 z = _mm256_div_ps(one, _mm256_add_ps(a, one));
    const __m128 m0 = _mm_div_ps(_mm256_castps256_ps128(a), _mm256_castps256_ps128(one));
    const __m128 m1 = _mm_div_ps(_mm256_extractf128_ps(a, 1), _mm256_castps256_ps128(one));
    sum[0] = _mm256_add_ps(sum[0], _mm256_add_ps(x, y));
    sum[1] = _mm256_add_ps(sum[1], _mm256_add_ps(z, _mm256_set_m128(m1, m0)));
    sum[2] = _mm256_add_ps(sum[2], _mm256_castpd_ps(_mm256_add_pd(lo, hi)));
  }
  for (int j = 0; j < 3; ++j) {
    _mm256_storeu_ps(out + 8 * j, sum[j]);
  }
}

void BM_DivideSqrtFloor(benchmark::State& state) {
  if (!__builtin_cpu_supports("avx2")) {
    state.SkipWithError("this processor has no AVX2");
    return;
  }
  std::vector<float> f(kSprings);
  std::vector<double> d(kSprings);
  for (std::size_t i = 0; i < f.size(); ++i) {
    f[i] = 1.0f + float(i % 97) / 97.0f;
    d[i] = 1.0 + double(i % 89) / 89.0;
  }
  float out[24];
  for (auto _ : state) {
    divideSqrtPass(f.data(), d.data(), out);
    benchmark::DoNotOptimize(out);
  }
  state.counters["per_spring"] =
      benchmark::Counter(double(kSprings), benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_DivideSqrtFloor);

#endif

}  // namespace
