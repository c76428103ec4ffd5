// Single-core memory bandwidth, STREAM style, on arrays far larger than the
// last-level cache. The step at large lattices reads every spring and mass
// and writes each back, so the kernel that bounds it is the in-place update
// (BM_BandwidthUpdate: read a line, write it back); copy and read-only are
// there for comparison. Each reports bytes moved per second, counting a
// written-back line once and a read line once.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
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

// The words summed as integers, whose sum the compiler may reorder and
// vectorise: a float sum would be bound by its own chain of additions.
void BM_BandwidthRead(benchmark::State& state) {
  const float* floats = arrayA().data();
  std::uint32_t word[1];
  for (auto _ : state) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < kFloats; ++i) {
      std::memcpy(word, floats + i, sizeof word);
      sum += word[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(kFloats * sizeof(float)));
}

void BM_BandwidthUpdate(benchmark::State& state) {
  float* a = arrayA().data();
  for (auto _ : state) {
    for (std::size_t i = 0; i < kFloats; ++i) {
      a[i] = a[i] * 0.999f + 0.001f;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(2 * kFloats * sizeof(float)));
}

void BM_BandwidthCopy(benchmark::State& state) {
  const float* a = arrayA().data();
  float* b = arrayB().data();
  for (auto _ : state) {
    std::memcpy(b, a, kFloats * sizeof(float));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(2 * kFloats * sizeof(float)));
}

BENCHMARK(BM_BandwidthRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandwidthUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandwidthCopy)->Unit(benchmark::kMillisecond);

}  // namespace
