// CRC_Ex::Compute against zlib's crc32 called directly, on the same 64 MiB.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "engine/crc_ex.h"

namespace {

// Filled on the first call, which both benchmarks make before their loops, so the filling is not
// timed. The fixed seed gives the same bytes in each run.
const std::vector<unsigned char>& Data() {
  static std::vector<unsigned char> data = [] {
    std::vector<unsigned char> d(64u << 20);
    std::mt19937 rng(3);
    for (auto& b : d) b = static_cast<unsigned char>(rng());
    return d;
  }();
  return data;
}

void BM_CrcExCompute(benchmark::State& state) {
  const auto& d = Data();
  // Made once, outside the timed loop, which then measures Compute alone.
  CRC_Ex crc;
  // DoNotOptimize makes the checksum count as used, so the compiler cannot drop the call.
  for (auto _ : state)
    benchmark::DoNotOptimize(crc.Compute(d.data(), static_cast<std::uint32_t>(d.size())));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.size()));
}

void BM_ZlibCrc32(benchmark::State& state) {
  const auto& d = Data();
  for (auto _ : state)
    benchmark::DoNotOptimize(crc32(0L, d.data(), static_cast<uInt>(d.size())));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.size()));
}

BENCHMARK(BM_CrcExCompute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
