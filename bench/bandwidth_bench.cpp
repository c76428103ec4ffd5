// Single-core memory bandwidth, STREAM style, on arrays far larger than the
// last-level cache. The step at large lattices reads every spring and mass
// and writes each back, so the kernel that bounds it is the in-place update
// (BM_BandwidthUpdate: read a line, write it back); copy and read-only are
// there for comparison. Each reports bytes moved per second, counting a
// written-back line once and a read line once.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// 256 MiB per array: eight times a 32 MiB L3.
constexpr std::size_t kFloats = std::size_t(64) << 20;

std::vector<float>& arrayA() {
  static std::vector<float> a(kFloats, 1.0f);
  return a;
}

std::vector<float>& arrayB() {
  static std::vector<float> b(kFloats, 2.0f);
  return b;
}

void BM_BandwidthRead(benchmark::State& state) {
  const float* a = arrayA().data();
  for (auto _ : state) {
    float s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0;
    for (std::size_t i = 0; i < kFloats; i += 8) {
      s0 += a[i];
      s1 += a[i + 1];
      s2 += a[i + 2];
      s3 += a[i + 3];
      s4 += a[i + 4];
      s5 += a[i + 5];
      s6 += a[i + 6];
      s7 += a[i + 7];
    }
    benchmark::DoNotOptimize(s0 + s1 + s2 + s3 + s4 + s5 + s6 + s7);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * kFloats * sizeof(float));
}

void BM_BandwidthUpdate(benchmark::State& state) {
  float* a = arrayA().data();
  for (auto _ : state) {
    for (std::size_t i = 0; i < kFloats; ++i) {
      a[i] = a[i] * 0.999f + 0.001f;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * 2 * kFloats * sizeof(float));
}

void BM_BandwidthCopy(benchmark::State& state) {
  const float* a = arrayA().data();
  float* b = arrayB().data();
  for (auto _ : state) {
    std::memcpy(b, a, kFloats * sizeof(float));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * 2 * kFloats * sizeof(float));
}

BENCHMARK(BM_BandwidthRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandwidthUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandwidthCopy)->Unit(benchmark::kMillisecond);

}  // namespace
